#pragma once
// The game's pause: game time stopped, the audio listener and every running tween held. `paused` is
// the pause in effect; `game_paused` remembers a pause the player asked for, so that coming back
// from the background does not resume it.

#include <vector>

#include "engine/core/Event.h"
#include "engine/tween/Tween.h"

namespace Zell {

class PauseManager {
 public:
  static inline bool debug_mode = false;

  // `save_state`: the request comes from the player (buttons, panel, back key).
  static void SetPause(bool pause, bool save_state);
  static void TogglePause() { SetPause(!paused(), true); }
  // The pause in effect becomes the player's (as SetPause(true, true) would make it), also when the
  // application pause set it first: coming back from the background then does not end it.
  static void HoldPause();

  static eng::EventToken AddOnPause(std::function<void(bool)> handler) { return OnPause.add(std::move(handler)); }
  static void RemoveOnPause(eng::EventToken token) { OnPause.remove(token); }
  static inline eng::Event<bool> OnPause;

  static bool paused() { return paused_; }
  static bool game_paused() { return game_paused_; }
  // The tweens held by the pause (empty while running).
  static const std::vector<eng::tween::Tween>& paused_tweens() { return paused_tweens_; }
  // The time-scale guard runs (from a pause until the first fixed step after it ended).
  static bool guard_running() { return guard_running_; }

  // The start-up routine: application pause and focus reach the pause manager.
  static void Subscribe();
  // What the application-pause rule does when the application goes to the background (true) or
  // comes back (false).
  static void OnApplicationPause(bool pause);

  // Engine shut-down.
  static void Reset();

 private:
  friend struct PauseManagerModule;
  static void StartTimeScaleGuard();
  static void GuardFixedStep();

  static inline bool paused_ = false;
  static inline bool game_paused_ = false;
  static inline bool guard_running_ = false;
  static inline std::vector<eng::tween::Tween> paused_tweens_;
  static inline eng::EventToken app_pause_token_ = 0, app_focus_token_ = 0;
};

}  // namespace Zell
