#pragma once
// The shared base of story scene scripts. A scene script is one component per story scene, named
// like the scene, that runs the scene as a chain of short named steps:
//
//   class hp_g1_s1 : public game::SceneScript<hp_g1_s1> {
//     void start() override { Step("KidsComeIn", 0.4, &hp_g1_s1::KidsComeIn); }
//     void KidsComeIn() {
//       current_stage = kids_come_in;
//       trigger(Tessa_anim, "walk");
//       eng::tween::moveX(Tessa, 5.7f, 2).ease(eng::tween::Ease::Linear);
//       Step("TessaSay1", 2, &hp_g1_s1::TessaSay1);
//     }
//     void TessaSay1() {
//       float line = Say("hp-3");                        // the line's length times the next step
//       SetExitTriggerAfterAnim(Tessa_anim, line, "exit");
//       Step("SetNextStage", line, &hp_g1_s1::SetNextStage);
//       HelpTimer("hp-4", Tessa_anim);                    // repeats the hint until the child acts
//     }
//     void OnTap(const eng::TouchEvent& e) override { if (e.pickedName == "Bed" && current_stage == ...) ... }
//   };
//
// Steps are named delayed calls in game time (they freeze while the game is paused) and are
// cancelled by name; `instance` reads as absent once the scene is gone.

#include <initializer_list>
#include <string>

#include "audio/AudioController.h"
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Time.h"
#include "engine/input/Gestures.h"
#include "framework/SceneLoader.h"
#include "game/flow/GlobalVariables.h"

namespace game {

// What every scene script has, whatever its type.
class SceneScriptBase : public eng::Component {
 public:
  int current_stage = 0;
  void SetNextStage() { ++current_stage; }

  // ---- sound: voice lines in VOICE, effects in FX, at volume 1; the returned length times steps ----
  static float Say(const std::string& clip) {
    return Zell::Audio::AudioController::PlaySound(clip, Zell::Audio::StreamGroup::VOICE, 1);
  }
  static float Effect(const std::string& clip) {
    return Zell::Audio::AudioController::PlaySound(clip, Zell::Audio::StreamGroup::FX, 1);
  }
  static float SayAll(const std::vector<std::string>& clips) {
    return Zell::Audio::AudioController::PlaySound(clips, Zell::Audio::StreamGroup::VOICE);
  }
  // True while a voice line plays; a hint that falls due then waits for the line to end.
  static bool VoicePlaying();
  // Stops every sound but music (a pending hint or line) when the child's action starts a new phase.
  static void StopTalking() { Zell::Audio::AudioController::Release(true); }

  static void trigger(const eng::Handle<eng::Animator>& anim, const std::string& name) {
    if (auto* a = anim.get()) a->setTrigger(name);
  }
  // Waits `length` seconds, then fires `trigger_name` on `anim` (a talker back to idle).
  void SetExitTriggerAfterAnim(eng::Handle<eng::Animator> anim, float length, std::string trigger_name = "exit");

  // ---- hints ----
  // Both forms never talk over a line: a hint that falls due while a voice line plays waits for it.
  // Form 1: after `limit` seconds of game time, says `clip` with `talker` on "idle_talk", and starts
  // over once the line is done ("exit" on the talker). StopHelpTimer() ends it for good.
  void HelpTimer(std::string clip, eng::Handle<eng::Animator> talker, float limit = 5);
  // Called each time form 1's hint sounds (a scene may point at what the hint is about).
  virtual void OnHint() {}
  void StopHelpTimer();
  // Form 2: calls HelpInvoke() after `limit` seconds without an accepted action, then starts over.
  // With `second_wait` > 0 (the cake scenes' variant): waits `limit`, hints, waits `second_wait`
  // more and starts over. RestartCheckSpeak() after each accepted action postpones the hint.
  void CheckSpeak(float limit = 10, float second_wait = 0);
  void RestartCheckSpeak() {
    StopCheckSpeak();
    CheckSpeak(check_limit_, check_second_wait_);
  }
  void StopCheckSpeak() { stopSequence("CheckSpeak"); }
  virtual void HelpInvoke() {}

  // ---- the exit: write the scene's progress keys and switch to the next scene of the chain ----
  static void GoNext(Zell::Scenes next, std::initializer_list<const char*> progress_keys = {});

  // Taps on scene objects: touches without a picked object never reach it.
  virtual void OnTap(const eng::TouchEvent&) {}

 protected:
  void onEnable() override;

 private:
  eng::Routine HelpTimerRoutine(std::string clip, eng::Handle<eng::Animator> talker, float limit);
  eng::Routine CheckSpeakRoutine(float limit, float second_wait);
  float check_limit_ = 10, check_second_wait_ = 0;
};

// T is the scene script itself; `instance` is the live script of its scene.
template <class T>
class SceneScript : public SceneScriptBase {
 public:
  static inline eng::Handle<T> instance;

  // Schedules step `name` (a method of T) after `delay` seconds; each scheduled call runs once.
  void Step(std::string name, double delay, void (T::*step)()) {
    T* self = static_cast<T*>(this);
    invoke(std::move(name), delay, [self, step] { (self->*step)(); });
  }
  // First after `delay`, then every `period` seconds, until cancelled by name.
  void StepRepeating(std::string name, double delay, double period, void (T::*step)()) {
    T* self = static_cast<T*>(this);
    invokeRepeating(std::move(name), delay, period, [self, step] { (self->*step)(); });
  }
  void Cancel(std::string_view name) { cancelInvoke(name); }

 protected:
  void awake() override { instance = static_cast<T*>(this); }
  void onDestroy() override {
    if (instance.get() == static_cast<T*>(this)) instance = nullptr;
  }
};

// The hand pointer hint: moves from way point to way point, pressing at each.
class HandHelp : public eng::Component {
 public:
  eng::Handle<eng::GameObject> hand, handPress, handHelper;
  std::vector<eng::Vec3> wayPoints;
  float handMooveTime = 1;
  int i = 0;

 protected:
  void start() override;

 private:
  eng::Routine Move(float time);
};

}  // namespace game
