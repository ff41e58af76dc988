/*
 * Stops and resumes the game as a whole: time scale, audio and running tweens change together in
 * SetPause, which then tells the OnPause handlers. Application pause and focus events arrive
 * through OnApplicationPause, which gives way to a pause the player asked for. While paused, a
 * guard at the fixed steps puts the time scale back to 0 if other code changed it.
 */
#include "framework/pause/PauseManager.h"

#include <string>

#include "audio/AudioController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/Services.h"
#include "framework/Startup.h"

namespace Zell {

struct PauseManagerModule {
  static void init() {
    // The time-scale guard works at the fixed-rate steps, after the components' own fixed updates.
    eng::Engine::addSystem(eng::Phase::FixedStep, "PauseManager.UpdateTimeScale", [] { PauseManager::GuardFixedStep(); },
                           1000);
  }
};

namespace {
FB_ENGINE_MODULE(eng::EngineModule{"PauseManager", 40, [](const eng::EngineConfig&) { PauseManagerModule::init(); },
                                   [] { PauseManager::Reset(); }});
}  // namespace

ZELL_STATIC_STARTUP(PauseManager, &PauseManager::Subscribe);

void PauseManager::SetPause(bool pause, bool save_state) {
  eng::log::info("SetPause");
  // A repeated request leaves game_paused_ alone as well, even with save_state set; HoldPause is
  // the way to turn a background pause into the player's.
  if (pause == paused_) return;
  paused_ = pause;
  if (save_state) game_paused_ = pause;

  const float scale = pause ? 0.0f : 1.0f;
  eng::Time::setTimeScale(scale);
  if (debug_mode)
    eng::log::info(std::string("PauseManager: setPause ") + (pause ? "True" : "False") +
                   " timescale == " + std::to_string(static_cast<int>(scale)));

  Audio::AudioController::Pause(pause);

  if (pause) {
    paused_tweens_ = eng::tween::pauseAll();
    StartTimeScaleGuard();
  } else {
    // The list is moved out and emptied first, so paused_tweens() is already empty when the tweens
    // play and the handlers run.
    std::vector<eng::tween::Tween> held = std::move(paused_tweens_);
    paused_tweens_.clear();
    if (!held.empty()) eng::tween::play(held);
  }

  // Last, so that tweens started by handlers, such as the pause panel's, come after pauseAll and
  // are not held.
  OnPause.invoke(pause);
}

void PauseManager::HoldPause() {
  if (paused_) game_paused_ = true;
  else SetPause(true, true);
}

void PauseManager::StartTimeScaleGuard() {
  eng::log::info("UpdateTimeScale");
  guard_running_ = true;
}

void PauseManager::GuardFixedStep() {
  if (!guard_running_) return;
  // The first fixed step after a resume only stops the guard and leaves the scale as it is, so a
  // later scale of 2 stands.
  if (paused_) eng::Time::setTimeScale(0);
  else guard_running_ = false;
}

void PauseManager::OnApplicationPause(bool pause) {
  // With a player's pause, both leaving and coming back are ignored. Without one, leaving pauses
  // unsaved and coming back resumes.
  if (game_paused_) return;
  SetPause(pause, false);
}

void PauseManager::Subscribe() {
  // Dropping the old tokens first keeps a second call from subscribing twice.
  if (app_pause_token_) ApplicationEventAgent::RemoveOnPause(app_pause_token_);
  if (app_focus_token_) ApplicationEventAgent::RemoveOnFocus(app_focus_token_);
  app_pause_token_ = ApplicationEventAgent::AddOnPause([](bool pause) { OnApplicationPause(pause); });
  // A window that loses focus counts as sent to the background.
  app_focus_token_ = ApplicationEventAgent::AddOnFocus([](bool focus) { OnApplicationPause(!focus); });
}

void PauseManager::Reset() {
  if (app_pause_token_) ApplicationEventAgent::RemoveOnPause(app_pause_token_);
  if (app_focus_token_) ApplicationEventAgent::RemoveOnFocus(app_focus_token_);
  app_pause_token_ = app_focus_token_ = 0;
  paused_ = game_paused_ = guard_running_ = false;
  paused_tweens_.clear();
  OnPause.clear();
  debug_mode = false;
}

}  // namespace Zell
