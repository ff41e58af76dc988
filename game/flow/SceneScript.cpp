/*
 * Gives story scenes their shared behaviour: passing on taps that hit something, speaking hints
 * after a wait, and moving to the next scene. The hint timers are named sequences, so starting one
 * again replaces the one running, and both hold back while a voice line plays. HandHelp works
 * separately and moves a pointing hand along way points.
 */
#include "game/flow/SceneScript.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Prefs.h"
#include "engine/tween/Tween.h"

namespace game {

void SceneScriptBase::onEnable() {
  eng::gestures::onTouchStart(this, [this](const eng::TouchEvent& e) {
    if (e.picked) OnTap(e);
  });
}

bool SceneScriptBase::VoicePlaying() {
  auto* voices = Zell::Audio::AudioController::GetGroup(Zell::Audio::StreamGroup::VOICE);
  // One busy stream is enough: 1 idle of 2 means a voice is playing. Without a voice group the
  // answer is false, so waiting loops end.
  return voices && voices->idleCount() < voices->streamCount();
}

void SceneScriptBase::SetExitTriggerAfterAnim(eng::Handle<eng::Animator> anim, float length, std::string trigger_name) {
  // The values are passed as parameters, not captured, because a coroutine keeps its parameters
  // while the lambda object itself is gone after this call.
  startSequence(
      [](eng::Handle<eng::Animator> a, float wait, std::string name) -> eng::Routine {
        co_await eng::wait::seconds(wait);
        if (auto* live = a.get()) live->setTrigger(name);
      }(std::move(anim), length, std::move(trigger_name)),
      "SetExitTriggerAfterAnim");
}

eng::Routine SceneScriptBase::HelpTimerRoutine(std::string clip, eng::Handle<eng::Animator> talker, float limit) {
  float counter = 0;
  while (counter < limit) {
    co_await eng::wait::nextFrame();
    counter += eng::Time::deltaTime();
  }
  while (VoicePlaying()) co_await eng::wait::nextFrame();
  float line = Say(clip);
  trigger(talker, "idle_talk");
  OnHint();
  // The next count starts when the line ends: with a limit of 5 and a line of 3 seconds, hints
  // begin at least 8 seconds apart.
  invoke("ResetTessaAnim", line, [this, clip, talker, limit] {
    // Starts the timer again and brings the talker back to idle.
    HelpTimer(clip, talker, limit);
    trigger(talker, "exit");
  });
}

void SceneScriptBase::HelpTimer(std::string clip, eng::Handle<eng::Animator> talker, float limit) {
  stopSequence("HelpTimer");
  startSequence(HelpTimerRoutine(std::move(clip), std::move(talker), limit), "HelpTimer");
}

void SceneScriptBase::StopHelpTimer() {
  // Both are needed: once a hint is being spoken the sequence is over, and the pending call would
  // start it again.
  stopSequence("HelpTimer");
  cancelInvoke("ResetTessaAnim");
}

eng::Routine SceneScriptBase::CheckSpeakRoutine(float limit, float second_wait) {
  for (;;) {
    float counter = 0;
    while (counter < limit) {
      co_await eng::wait::nextFrame();
      counter += eng::Time::deltaTime();
    }
    while (VoicePlaying()) co_await eng::wait::nextFrame();
    HelpInvoke();
    // This pause adds to the limit: with 10 and 5, later hints come at least 15 seconds apart, the
    // first after 10.
    if (second_wait > 0) {
      counter = 0;
      while (counter < second_wait) {
        co_await eng::wait::nextFrame();
        counter += eng::Time::deltaTime();
      }
    }
  }
}

void SceneScriptBase::CheckSpeak(float limit, float second_wait) {
  check_limit_ = limit;
  check_second_wait_ = second_wait;
  stopSequence("CheckSpeak");
  startSequence(CheckSpeakRoutine(limit, second_wait), "CheckSpeak");
}

void SceneScriptBase::GoNext(Zell::Scenes next, std::initializer_list<const char*> progress_keys) {
  // Progress is marked before the switch, so the next scene already finds it.
  if (progress_keys.size() > 0) progress::mark(progress_keys);
  Zell::SceneLoader::SwitchToScene(next);
}

// ---------------------------------------------------------------- hand pointer

void HandHelp::start() { startSequence(Move(handMooveTime), "HandHelp"); }

eng::Routine HandHelp::Move(float time) {
  for (;;) {
    if (wayPoints.empty() || !handHelper) co_return;
    eng::tween::move(handHelper.get(), wayPoints[static_cast<std::size_t>(i)], time)
        .ease(eng::tween::Ease::OutQuad)
        .onComplete([this] {
          if (hand) hand->setActive(false);
          if (handPress) handPress->setActive(true);
        });
    // The extra 0.2 seconds keep the pressed hand visible after the move has ended.
    co_await eng::wait::seconds(time + 0.2);
    if (hand) hand->setActive(true);
    if (handPress) handPress->setActive(false);
    if (i < static_cast<int>(wayPoints.size()) - 1) {
      ++i;
      continue;
    }
    co_return;  // the pointer rests on the last way point
  }
}

}  // namespace game

FB_COMPONENT(game::HandHelp, "HandHelp") {
  r.field("hand", &game::HandHelp::hand)
      .field("handPress", &game::HandHelp::handPress)
      .field("handHelper", &game::HandHelp::handHelper)
      .field("wayPoints", &game::HandHelp::wayPoints)
      .field("handMooveTime", &game::HandHelp::handMooveTime);
}
