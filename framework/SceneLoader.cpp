/*
 * Moves the game from one scene to another behind a screen fade, and plays the splash scenes at
 * start-up. A request passes through SwitchToScene, a fade out, LoadScene and LoadSequence, which
 * runs the queued loadables before it loads the scene; the completion callback then fades back in
 * and CompleteTransition ends the switch. The shared LoaderState carries the target and the
 * in_transition flag across these asynchronous steps, and a new request is refused while that flag
 * is set. Every exit from LoadSequence must therefore call the completion, or no later switch
 * could start.
 */
#include "framework/SceneLoader.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "framework/ServiceFade.h"
#include "framework/Services.h"
#include "framework/Startup.h"

namespace Zell {

namespace {

// The target keeps its value after a transition ends, while interstitial_closed starts again at
// false with each accepted switch.
struct LoaderState {
  Scenes target = Scenes::None;
  bool interstitial_closed = false;
  bool in_transition = false;
  std::vector<std::shared_ptr<ILoadable>> loadables;
  eng::Event<Scenes, Scenes> scene_loaded;
  eng::Event<> screen_obscured;
  eng::Event<float> progress;
  eng::Event<Scenes> switch_requested;
};
LoaderState& L() {
  static LoaderState s;
  return s;
}

std::string_view methodName(TransitionMethod m) { return eng::enumName(m); }
std::string_view modeName(LoadSceneMode m) { return m == LoadSceneMode::Single ? "Single" : "Additive"; }

// The casts to unsigned char matter because std::tolower is undefined for negative char values
// other than EOF.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void traceRequest(Scenes target, TransitionMethod method, const std::string& outcome) {
  eng::trace::write("switch_request",
                    {{"target", std::string(sceneName(target))}, {"method", std::string(methodName(method))}, {"result", outcome}});
}

FB_ENGINE_MODULE(eng::EngineModule{"SceneLoader", -70, nullptr, [] { SceneLoader::Reset(); }});
ZELL_STATIC_STARTUP(SceneLoader, &SceneLoader::StartStatic);

}  // namespace

eng::Event<Scenes, Scenes>& SceneLoader::OnSceneLoaded() { return L().scene_loaded; }
eng::Event<>& SceneLoader::OnScreenObscured() { return L().screen_obscured; }
eng::Event<float>& SceneLoader::OnLoadProgressChange() { return L().progress; }
eng::Event<Scenes>& SceneLoader::OnSwitchRequested() { return L().switch_requested; }
Scenes SceneLoader::target_scene() { return L().target; }
bool SceneLoader::interstitial_closed() { return L().interstitial_closed; }
bool SceneLoader::in_transition() { return L().in_transition; }
const std::vector<std::shared_ptr<ILoadable>>& SceneLoader::loaddable_list() { return L().loadables; }

// Drops the event subscribers along with the state, so listeners have to subscribe again
// afterwards.
void SceneLoader::Reset() {
  auto& s = L();
  s.target = Scenes::None;
  s.interstitial_closed = false;
  s.in_transition = false;
  s.loadables.clear();
  s.scene_loaded.clear();
  s.screen_obscured.clear();
  s.progress.clear();
  s.switch_requested.clear();
}

Scenes SceneLoader::GetCurrentScene() {
  auto scene = sceneFromName(eng::SceneManager::activeSceneName());
  return scene ? *scene : Scenes::None;
}

// The scene at build index 0 also answers to the name "None", whatever it is really called.
bool SceneLoader::IsSceneActive(std::string_view scene_name) {
  if (equalsIgnoringCase(eng::SceneManager::activeSceneName(), scene_name)) return true;
  return eng::SceneManager::activeSceneBuildIndex() == 0 && equalsIgnoringCase(scene_name, "None");
}

bool SceneLoader::CanContinueTransition() { return !SceneLoaderSettings::transition_after_ad || L().interstitial_closed; }

// The first loadable with a given identifier wins; null and later duplicates are dropped silently.
void SceneLoader::AddLoadable(std::shared_ptr<ILoadable> loadable) {
  if (!loadable) return;
  for (auto& l : L().loadables)
    if (l->identifier() == loadable->identifier()) return;
  L().loadables.push_back(std::move(loadable));
}

void SceneLoader::RemoveLoadable(const std::string& identifier) {
  if (identifier.empty()) return;
  auto& list = L().loadables;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->identifier() != identifier) continue;
    (*it)->Dispose();
    // During a transition LoadablesStep may be walking this list by index, and erasing would shift
    // the entries and make it skip one. The disposed entry stays until that step clears the list.
    if (!L().in_transition) list.erase(it);
    return;
  }
}

void SceneLoader::CompleteTransition() { L().in_transition = false; }

void SceneLoader::StartStatic() {
  auto& settings = ZellSettings::settings();
  L().target = settings.first_scene;
  // Only a run that begins in the bootstrap scene gets the splash sequence; the start event is
  // logged either way.
  if (eng::SceneManager::activeSceneName() == "InitScene") {
    eng::Engine::claimStartScene();
    SequenceRunner::Start(SplashSequence(), "SceneLoader.Splash");
  }
  AnalyticsManager::LogEvent(AnalyticsEvents::StartApplication);
}

eng::Routine SceneLoader::SplashSequence() {
  co_await eng::wait::endOfFrame();
  auto& settings = ZellSettings::settings();
  // The loop walks a copy, and the settings are fetched again after each wait, because a reset in
  // between would destroy the object being read.
  for (Scenes scene : std::vector<Scenes>(settings.splash_scenes)) {
    SwitchToScene(scene, TransitionMethod::Default, -1, LoadSceneMode::Single);
    // The wait starts at the request, so it has to cover the fade out, the load and the fade in,
    // or the next switch is refused. With the default 2 seconds and two fades of 0.5, about 1
    // second remains for loading.
    co_await eng::wait::seconds(ZellSettings::settings().splash_duration);
  }
  Scenes first = ZellSettings::settings().first_scene;
  // The command line may ask for another first scene.
  const std::string& requested = eng::Engine::config().start_scene;
  if (!requested.empty()) {
    if (auto scene = sceneFromName(requested); scene && *scene != Scenes::None) first = *scene;
    else eng::log::error("SceneLoader: --scene " + requested + " is not a scene of the game; going to the first scene");
  }
  SwitchToScene(first, TransitionMethod::Default, -1, LoadSceneMode::Single);
}

void SceneLoader::SwitchToScene(Scenes target, TransitionMethod method, float override_duration, LoadSceneMode mode) {
  auto& s = L();
  // Raised before the checks, so listeners also hear of requests that are then refused.
  s.switch_requested.invoke(target);
  if (s.in_transition) {
    eng::log::error("SceneLoader: There is still a transition to the scene, so the next transition is impossible!");
    traceRequest(target, method, "refused: transition running");
    return;
  }
  if (target == Scenes::None) {
    eng::log::error("SceneLoader: Switch to None scene is impossible!");
    traceRequest(target, method, "refused: None");
    return;
  }
  s.target = target;
  // Set before the fade begins, so a second request made during the fade is already turned away.
  s.in_transition = true;
  s.interstitial_closed = false;
  auto& settings = ZellSettings::settings();
  if (method == TransitionMethod::Default) method = settings.transition_method;
  // A negative override selects the configured duration; zero is kept as a real override.
  float d = override_duration < 0 ? settings.transition_duration : override_duration;
  eng::log::info(std::string(sceneName(target)) + "---SwitchToScene---" + std::string(methodName(method)));
  traceRequest(target, method, "accepted");
  eng::Engine::notifySwitchRequest(sceneName(target));

  if (method == TransitionMethod::None) {
    LoadScene(mode, [] { CompleteTransition(); });
    return;
  }
  // Tween (and a configured Default, which has no meaning of its own: it fades like Tween).
  ServiceFade::FadeScreen(1, d, [mode, d] {
    LoadScene(mode, [d] { ServiceFade::FadeScreen(0, d, [] { CompleteTransition(); }); });
  });
}

void SceneLoader::LoadScene(LoadSceneMode mode, std::function<void()> completion) {
  ScreenObscured();
  SequenceRunner::Start(LoadSequence(mode, std::move(completion)), "SceneLoader.Load");
}

void SceneLoader::ScreenObscured() {
  eng::log::info(std::string(sceneName(L().target)));
  L().screen_obscured.invoke();
  // LoadSequence waits for this flag when transition_after_ad is on, and this is the only place
  // that sets it, so the load must be started after this call.
  L().interstitial_closed = true;
}

eng::Routine SceneLoader::LoadSequence(LoadSceneMode mode, std::function<void()> completion) {
  while (!CanContinueTransition()) co_await eng::wait::nextFrame();
  L().progress.invoke(0.01f);
  co_await LoadablesStep();

  // Read before loading, since the active scene changes afterwards and both the event and the
  // failure path need the old one.
  Scenes from = GetCurrentScene();
  Scenes to = L().target;
  std::string level(sceneName(to));
  const bool async = ZellSettings::settings().async_load;
  eng::log::info(std::string(async ? "True" : "False"));
  eng::log::info(level + "======" + std::string(modeName(mode)));

  if (eng::SceneManager::buildIndexOf(level) < 0) {
    // Not a scene of this build: uncover the current scene and let later switches through.
    eng::log::error("SceneLoader: the scene " + level + " is not in the build; staying on " +
                    eng::SceneManager::activeSceneName());
    if (completion) completion();
    co_return;
  }
  for (;;) {
    // A scene of the build whose file is missing or broken fails at once: the screen is uncovered
    // on the scene the child was in, or, from the bootstrap scene, the main menu is loaded instead.
    const int failed_before = eng::SceneManager::failedLoads();
    bool failed = false;
    if (async) {
      auto op = eng::SceneManager::loadSceneAsync(level);
      while (!op->done) {
        L().progress.invoke(op->progress);
        co_await eng::wait::nextFrame();
      }
      failed = op->failed;
    } else {
      eng::SceneManager::loadScene(level);
    }
    int guard = 0;
    while (!failed && !IsSceneActive(level)) {
      // Gives up after 600 frames of waiting, roughly 10 seconds at 60 frames per second, so a
      // scene that never becomes active cannot hold the transition forever.
      failed = eng::SceneManager::failedLoads() != failed_before || ++guard > 600;
      if (!failed) co_await eng::wait::nextFrame();
    }
    if (!failed) break;
    const bool bootstrap = eng::SceneManager::activeSceneBuildIndex() <= 0;
    // The fallback happens at most once: the target is then the main menu itself, so a second
    // failure goes to the branch below.
    if (bootstrap && to != Scenes::MainMenu && eng::SceneManager::buildIndexOf(sceneName(Scenes::MainMenu)) >= 0) {
      eng::log::error("SceneLoader: the scene " + level + " failed to load; going to the main menu");
      to = Scenes::MainMenu;
      L().target = to;
      level = std::string(sceneName(to));
      continue;
    }
    eng::log::error("SceneLoader: the scene " + level + " failed to load; back to " +
                    eng::SceneManager::activeSceneName());
    if (from != Scenes::None) L().target = from;
    if (completion) completion();
    co_return;
  }
  AnalyticsManager::LogEvent(AnalyticsEvents::LogScreen, level);
  // Runs before the listeners, so an exception from one of them cannot leave the screen covered.
  // With the None method the transition is already over here, and a listener may request another
  // switch.
  if (completion) completion();
  try {
    L().scene_loaded.invoke(from, to);
  } catch (const std::exception& e) {
    eng::log::error(std::string("Exception occurred while executing OnSceneLoaded(): ") + e.what());
  }
}

// Drives each loadable's routine by hand, one resume at a time, so progress and the message can be
// updated between its steps.
eng::Routine SceneLoader::LoadablesStep() {
  auto& list = L().loadables;
  if (list.empty()) co_return;
  float p = 0;
  bool message_shown = false;
  // Indexing and rereading the size allow loadables to be added during a wait; the copied pointer
  // keeps the current one alive.
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::shared_ptr<ILoadable> loadable = list[i];
    const float n = static_cast<float>(list.size());
    const float base = static_cast<float>(i) / n;
    eng::Routine steps = loadable->GetEnumerator();
    for (;;) {
      steps.resumeOnce();
      // Each loadable owns an equal share of the bar: the second of four at half progress aims for
      // 0.25 + 0.125 = 0.375. The shown value moves towards that by at most the frame's delta
      // time, so it may lag behind.
      p = eng::moveTowards(p, base + loadable->progress() / n, eng::Time::deltaTime());
      L().progress.invoke(p);
      // Checked before takeWait, because a finished routine has no further wait to forward.
      if (steps.done()) break;
      co_await eng::wait::forward(steps.takeWait());
      std::string bytes = loadable->GetProgressBytesString();
      if (!bytes.empty()) {
        // The message is created only once there are bytes to show, so loadables without a known
        // size display none.
        if (!message_shown) {
          CreateUpdateMessage("");
          message_shown = true;
        }
        ServiceMessage::SetMessageText(bytes + ServiceMessage::DownloadText());
      }
    }
  }
  if (message_shown) ServiceMessage::Hide();
  list.clear();
}

void SceneLoader::CreateUpdateMessage(const std::string& text) {
  ServiceMessage* message = ServiceMessage::Show(text, 0);
  if (!message) return;
  message->SetPosition(7);
  message->SetAlligment(2);
}

}  // namespace Zell
