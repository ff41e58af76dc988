/*
 * Plays one short wiggle when a touch starts on the object. A touch that picks this object goes to
 * Wiggle, which notes the resting angle and starts a routine that swings around it frame by frame.
 * The wiggling_ flag and rest_z_ are shared by all three: the flag blocks a second start, and
 * onDisable uses both to put back an object caught mid-swing.
 */
#include "game/flow/TapWiggle.h"

#include <cmath>
#include <numbers>

#include "audio/AudioController.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Gestures.h"

namespace game {

void TapWiggle::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    if (e.picks(gameObject())) Wiggle();
  });
}

void TapWiggle::onDisable() {
  // A wiggle cut short by deactivation leaves the object at rest.
  if (wiggling_) {
    eng::Vec3 r = moved().localEulerAngles();
    moved().setLocalEulerAngles({r.x, r.y, rest_z_});
    wiggling_ = false;
  }
}

eng::Transform& TapWiggle::moved() { return target ? target->transform() : transform(); }

void TapWiggle::Wiggle() {
  // Ignored taps are not counted and play no sound. Starting again here would also read rest_z_
  // from a tilted object and leave it crooked.
  if (wiggling_) return;
  ++taps_;
  if (!sound.empty()) Zell::Audio::AudioController::PlaySound(sound, Zell::Audio::StreamGroup::FX, 1);
  wiggling_ = true;
  rest_z_ = moved().localEulerAngles().z;
  startSequence(WiggleRoutine(), "TapWiggle");
}

eng::Routine TapWiggle::WiggleRoutine() {
  // Three swings that die away, then exactly back to rest.
  float t = 0;
  // A duration of zero or less skips the loop, so the division below never sees it.
  while (t < duration) {
    co_await eng::wait::nextFrame();
    t += eng::Time::deltaTime();
    const float k = std::min(t / duration, 1.0f);
    // Three full sine periods under a falling factor: with angle 8 the first peak, at k = 1/12, is
    // 8 * 11/12, about 7.3 degrees.
    const float z = rest_z_ + angle * std::sin(k * 3 * 2 * std::numbers::pi_v<float>) * (1 - k);
    eng::Vec3 r = moved().localEulerAngles();
    moved().setLocalEulerAngles({r.x, r.y, z});
  }
  eng::Vec3 r = moved().localEulerAngles();
  moved().setLocalEulerAngles({r.x, r.y, rest_z_});
  wiggling_ = false;
}

}  // namespace game

FB_COMPONENT(game::TapWiggle, "TapWiggle") {
  r.field("sound", &game::TapWiggle::sound)
      .field("target", &game::TapWiggle::target)
      .field("angle", &game::TapWiggle::angle)
      .field("duration", &game::TapWiggle::duration)
      .method("Wiggle", &game::TapWiggle::Wiggle);
}
