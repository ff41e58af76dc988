#pragma once
// The request channel to the publisher's host application: at fixed moments of play the game asks
// the host to show an ad of a named placement; the host decides the rest. One `AD` lives on the
// persistent object "AD" (created by the first `AD::ins()` or by a scene that holds one).
//
//   publisher::AD::ins()->StartAD();          // the start button
//   publisher::AD::ins()->isPlaying = true;   // a story game begins: an ad every 20 s of game time
//   publisher::AD::ins()->VideoAD([] { ... }); // runs when the host reports the video watched
//
// Every scene-switch request asks for an ad too: AD listens to SceneLoader::OnSwitchRequested,
// which the loader raises ahead of its own checks, so refused requests ask as well.

#include <chrono>
#include <functional>

#include "framework/AgentObject.h"

namespace publisher {

class AD : public Zell::Singleton_s<AD> {
 public:
  static constexpr const char* kTypeName = "AD";
  static constexpr float kInPlayPeriod = 20;

  // While set, the in-play timer counts down on every fixed step.
  bool isPlaying = false;
  // Seconds of game time left until the next in-play request; not reset when isPlaying changes.
  float time = kInPlayPeriod;
  // Run by CallBack; replaced by each VideoAD, never cleared.
  std::function<void()> CallBackAction;

  void StartAD();       // "ShowStartAD"
  void ButtonClickAD(); // "ShowButtonClickAD"
  void SceneAD();       // "ShowSceneAD"
  void WinLoseAD();     // "ShowWinLoseAD"
  void PauseAD();       // "ShowPauseAD"
  // One fixed step of the in-play timer: counts `time` down by the step and asks for "Show30AD"
  // when it runs out.
  void Show30YSAD();
  // Stores `callback` and asks for "ShowVideoAD".
  void VideoAD(std::function<void()> callback);
  // The host's report that a requested video was watched (delivered to "AD" as "CallBack").
  void CallBack();

  // Today, in the device's local time, is a Saturday or a Sunday.
  static bool IsWeekend();
  static bool IsWeekend(std::chrono::year_month_day date);

 protected:
  void start() override;
  void fixedUpdate() override;

 private:
  void request(const char* log_line, const char* host_method);
};

}  // namespace publisher
