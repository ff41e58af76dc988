// Loose balloons: BalloonsController spawns waves of them, each Balloon floats or sinks slowly, can
// be dragged about and pops when tapped; when the last one has popped a new wave falls from the
// ceiling.

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneFile.h"
#include "engine/input/Gestures.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"
#include "game/scenes/balloons/Balloons.h"

namespace game {

namespace tw = eng::tween;

// ---------------------------------------------------------------- the controller

void BalloonsController::start() {
  if (spawn_on_start) SpawnBalloons(false);
}

// The sign of the result decides the motion: a negative scale makes the balloon rise, a positive
// one makes it sink. An exact zero would leave it hanging without pull, so it is drawn again from
// 0.01 to 0.05, which makes it sink slowly.
float BalloonsController::DrawGravityScale() {
  float g = eng::Random::range(-0.05f, 0.05f);
  if (g == 0) g = eng::Random::range(0.01f, 0.05f);
  return g;
}

// Adds balloons_count balloons to those already listed; nothing is cleared first. A ceiling wave
// starts in one row at height 7, any other wave is scattered over whole-number positions.
void BalloonsController::SpawnBalloons(bool spawn_from_ceiling) {
  for (int i = 0; i < balloons_count; ++i) {
    const float x = static_cast<float>(eng::Random::range(-7, 6));
    const float y = spawn_from_ceiling ? 7.0f : static_cast<float>(eng::Random::range(-5, 4));
    SpawnOne({x, y, 0});
  }
}

// A missing template is logged and leaves the list untouched, so such a wave comes out smaller or
// empty.
void BalloonsController::SpawnOne(eng::Vec3 position) {
  eng::GameObject* b = eng::instantiate(eng::Resources::loadTemplate(balloon_template));
  if (!b) {
    eng::log::error("BalloonsController: no balloon template \"" + balloon_template + "\"");
    return;
  }
  b->transform().setPosition(position);
  b->transform().setRotation(transform().rotation());
  // The sprite index relies on the integer range leaving out its upper bound: with 4 sprites it
  // must give 0 to 3. An empty sprite list keeps the template's own picture.
  if (auto* sr = b->getComponent<eng::SpriteRenderer>(); sr && !balloon_sprites.empty())
    sr->setSprite(balloon_sprites[static_cast<std::size_t>(eng::Random::range(0, static_cast<int>(balloon_sprites.size())))]);
  if (auto* rb = b->getComponent<eng::Rigidbody2D>()) rb->gravityScale = DrawGravityScale();
  else eng::log::error("BalloonsController: the balloon template has no Rigidbody2D");
  // Only the z angle is replaced by a random tilt; x and y keep the rotation just taken from the
  // controller.
  eng::Vec3 e = b->transform().eulerAngles();
  b->transform().setEulerAngles({e.x, e.y, static_cast<float>(eng::Random::range(-90, 90))});
  // DestoroyBalloon finds balloons through this list and starts the next wave when it runs empty,
  // so a balloon has to be entered here to count.
  balloons.push_back(b);
  balloon_instance = b;
}

void BalloonsController::DestoroyBalloon(eng::GameObject* balloon) {
  if (!balloon) return;
  auto it = std::find_if(balloons.begin(), balloons.end(), [&](auto& h) { return h.get() == balloon; });
  if (it == balloons.end()) return;  // not one of ours, or already gone
  // The entry goes before the object is destroyed, so a second call for the same balloon finds
  // nothing and cannot start a second wave.
  balloons.erase(it);
  eng::GameObject::destroy(balloon);
  // Balloons destroyed some other way no longer count.
  std::erase_if(balloons, [](auto& h) { return !h; });
  if (balloons.empty()) SpawnBalloons(true);
}

// ---------------------------------------------------------------- one balloon

void Balloon::start() { balloon_rgd = gameObject()->getComponent<eng::Rigidbody2D>(); }

void Balloon::onEnable() {
  eng::gestures::onDragStart(this, [this](const eng::TouchEvent& e) {
    if (!e.picks(gameObject()) || popping) return;
    isDrag = true;
    SceneScriptBase::Effect(PickClip(balloon_stretch_sound));
  });
  eng::gestures::onDrag(this, [this](const eng::TouchEvent& e) {
    // Once the pop has begun the balloon no longer follows the finger.
    if (!e.picks(gameObject()) || popping) return;
    if (auto* rb = balloon_rgd.get()) rb->MovePosition(e.world.xy());
  });
  eng::gestures::onTouchEnd(this, [this](const eng::TouchEvent& e) {
    if (!e.picks(gameObject())) return;
    if (isDrag) {
      isDrag = false;  // a dragged balloon is let go, not popped
      return;
    }
    if (popping) return;
    // Set before the tween starts, so further taps during pop_time cannot start another tween and
    // a second Pop.
    popping = true;
    tw::scale(gameObject(), 1.2f, pop_time).ease(eng::tween::Ease::InBack).onComplete([this] { Pop(); });
  });
}

// The effect takes its place and angles from this balloon's transform, so it is spawned before the
// balloon is destroyed. Going through the controller keeps its list right and lets the last pop
// bring the next wave.
void Balloon::Pop() {
  eng::ParticleEffects::spawn(balloon_pop_particle, transform().position(), transform().eulerAngles());
  SceneScriptBase::Effect(PickClip(balloon_pop_sounds));
  if (auto* c = BalloonsController::instance.get()) c->DestoroyBalloon(gameObject());
  else eng::GameObject::destroy(gameObject());
}

}  // namespace game

FB_COMPONENT(game::BalloonsController, "BalloonsController") {
  using C = game::BalloonsController;
  r.field("balloon_template", &C::balloon_template)
      .field("balloons_count", &C::balloons_count)
      .field("balloon_sprites", &C::balloon_sprites)
      .field("spawn_on_start", &C::spawn_on_start)
      .method("SpawnBalloons", &C::SpawnBalloons);
}
FB_COMPONENT(game::Balloon, "Balloon") {
  using B = game::Balloon;
  r.field("balloon_pop_particle", &B::balloon_pop_particle)
      .field("balloon_pop_sounds", &B::balloon_pop_sounds)
      .field("balloon_stretch_sound", &B::balloon_stretch_sound)
      .field("pop_time", &B::pop_time);
}
