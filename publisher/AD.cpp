/*
 * Turns moments of play into calls to the host application, each logged first and allowed to fail
 * without effect. The engine module subscribes to scene-switch requests, so a switch asks for an
 * ad even before an AD object exists and creates it on the way. Fixed steps drive the in-play
 * countdown, and a video request leaves a callback that a later host message runs.
 */
#include "publisher/AD.h"

#include <ctime>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/SceneLoader.h"
#include "publisher/HostBridge.h"

namespace publisher {

namespace {

// 0 means not subscribed.
eng::EventToken switch_token = 0;

FB_ENGINE_MODULE(eng::EngineModule{
    "PublisherAD", 45,
    [](const eng::EngineConfig&) {
      AD::_instance.reset();
      // Ahead of the loader's own checks: a request that is then refused still asks for an ad.
      switch_token = Zell::SceneLoader::OnSwitchRequested().add([](Zell::Scenes) { AD::ins()->ButtonClickAD(); });
    },
    [] {
      if (switch_token) Zell::SceneLoader::OnSwitchRequested().remove(switch_token);
      switch_token = 0;
      AD::_instance.reset();
    }});

}  // namespace

// Methods are found by these names at run time; the host's message "CallBack" depends on its
// entry.
FB_COMPONENT(AD, "AD") {
  r.field("isPlaying", &AD::isPlaying)
      .field("time", &AD::time)
      .method("StartAD", &AD::StartAD)
      .method("ButtonClickAD", &AD::ButtonClickAD)
      .method("SceneAD", &AD::SceneAD)
      .method("WinLoseAD", &AD::WinLoseAD)
      .method("PauseAD", &AD::PauseAD)
      .method("CallBack", &AD::CallBack);
}

void AD::request(const char* log_line, const char* host_method) {
  eng::log::info(log_line);
  try {
    HostBridge::Call(host_method);
  } catch (...) {
    // Without a host (desktop, or a host that lacks the method or fails) a request is a no-op.
  }
}

void AD::StartAD() { request("startAD", "ShowStartAD"); }
void AD::ButtonClickAD() { request("ButtonClickAD", "ShowButtonClickAD"); }
void AD::SceneAD() { request("SceneAD", "ShowSceneAD"); }
void AD::WinLoseAD() { request("WinLoseAD", "ShowWinLoseAD"); }
void AD::PauseAD() { request("PauseAD", "ShowPauseAD"); }

void AD::Show30YSAD() {
  time -= eng::Time::deltaTime();
  if (time <= 0) {
    // Starts a full period again without carrying the overshoot, so one step makes at most one
    // request.
    time = kInPlayPeriod;
    request("30AD", "Show30AD");
  }
}

void AD::VideoAD(std::function<void()> callback) {
  CallBackAction = std::move(callback);
  request("VideoAD", "ShowVideoAD");
}

void AD::CallBack() {
  // Calling an empty std::function would throw, and the host may send before any video was
  // requested.
  if (CallBackAction) CallBackAction();
}

bool AD::IsWeekend(std::chrono::year_month_day date) {
  std::chrono::weekday day{std::chrono::sys_days(date)};
  return day == std::chrono::Saturday || day == std::chrono::Sunday;
}

bool AD::IsWeekend() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0: December 2026 arrives as 126 and 11.
  return IsWeekend(std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                               std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                               std::chrono::day(static_cast<unsigned>(local.tm_mday))});
}

void AD::start() { eng::GameObject::dontDestroyOnLoad(gameObject()); }

void AD::fixedUpdate() {
  if (isPlaying) Show30YSAD();
}

}  // namespace publisher
