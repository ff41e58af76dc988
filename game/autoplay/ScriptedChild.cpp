#include "game/autoplay/ScriptedChild.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoveringView.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/World.h"
#include "engine/input/Inject.h"
#include "engine/input/Picking.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/SceneLoader.h"
#include "framework/pause/DialoguePanel.h"
#include "framework/pause/PauseManager.h"
#include "framework/pause/QuitMenu.h"
#include "game/flow/GlobalVariables.h"

namespace game::child {

namespace {

struct Registered {
  Player player;
  double budget;
};
std::map<std::string, Registered, std::less<>>& players() {
  static std::map<std::string, Registered, std::less<>> p;
  return p;
}

struct Interrupt {
  std::string name;
  std::function<bool()> pending;
  Player handle;
};
std::vector<Interrupt>& interrupts() {
  static std::vector<Interrupt> v;
  return v;
}

struct RunState {
  Mode mode = Mode::Normal;
  int story = 0;
  bool story_entered = false;
  bool active = false;
  std::map<std::string, int, std::less<>> visits;  // times each scene became active in this run
};
RunState& R() {
  static RunState r;
  return r;
}

// Whether a press at `screen` would reach `target` (nullptr: whatever of the world is there): no
// covering view over the game and, for an object of the world, no user interface in the way (a
// panel, or its blocker while the panel is on its way out); for an element of the user interface,
// the topmost element there is it or part of it.
bool pressWouldReach(const eng::GameObject* target, eng::Vec2 screen) {
  if (eng::CoveringView::isOpen()) return false;
  if (!target || !target->getComponent<eng::ui::RectTransform>()) return !eng::picking::uiBlocks(screen);
  auto hits = eng::ui::raycastAll(screen);
  if (hits.empty()) return true;
  const eng::GameObject* top = hits.front().object;
  return top == target || top->isChildOf(target) || target->isChildOf(top);
}

// A press the child is waiting to see handed to the game: whether it reached what it was meant for
// is judged at that frame's input, before anything routes it.
struct PressWatch {
  bool armed = false;
  bool seen = false;
  bool reached = true;
  eng::Handle<eng::GameObject> target;
  bool world = true;  // the press was meant for the world, not for an object
};
PressWatch& watch() {
  static PressWatch w;
  return w;
}
void watchPresses() {
  PressWatch& w = watch();
  if (!w.armed || w.seen) return;
  for (const eng::Input::PointerEvent& ev : eng::Input::pointerEvents()) {
    if (ev.type != eng::Input::PointerEvent::Type::Down) continue;
    w.seen = true;
    const eng::GameObject* target = w.world ? nullptr : w.target.get();
    w.reached = (w.world || target) && pressWouldReach(target, ev.position);
    return;
  }
}
void armWatch(const eng::GameObject* target) {
  watch() = PressWatch{true, false, true, eng::Handle<eng::GameObject>(const_cast<eng::GameObject*>(target)), target == nullptr};
}
// Disarms the watch; true when the press was handed over and did not reach its target.
bool pressLost() {
  PressWatch& w = watch();
  bool lost = w.armed && w.seen && !w.reached;
  w = PressWatch{};
  return lost;
}

// The game as a child sees it before touching it: no scene change, no pause, nothing over the game.
bool gameOpenToTouch() {
  return !Zell::SceneLoader::in_transition() && !Zell::PauseManager::paused() && !eng::CoveringView::isOpen() &&
         !eng::inject::busy();
}

// A press that went to something in the way (an ad that opened, the pause panel going away) is
// repeated once the way is clear, at most this many times.
constexpr int kPressAttempts = 10;

// The monkey's run is watched from outside (scripts/soak): what it does, how much memory the game
// holds, and where it got stuck.
void monkeyEvent(const char* kind) { eng::trace::write("monkey", {{"kind", kind}}); }

long residentKb() {
#if defined(__linux__)
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
#else
  return 0;
#endif
}

// A scene the monkey has been in this long without leaving does not let a child leave; a scene
// transition this long is stuck (both in game time). A game whose time has stood still this long in
// real time (unscaled) stays paused for good: nothing the monkey can reach ends that pause.
constexpr double kMonkeyStuckSeconds = 900;
constexpr double kTransitionStuckSeconds = 60;
constexpr double kPausedStuckSeconds = 120;
constexpr double kMemorySampleSeconds = 30;
// A scene switch under way when the monkey's time is up (the scene's player or the scene itself may
// start one in the last frames) is let finish; one still running this long after is stuck.
constexpr double kEndOfRunGraceSeconds = 20;
// Every run ends after this much real (unscaled) time whatever happens to game time: a run with
// --seconds S after S + max(S, kRealTimeMarginSeconds), a run without after kRealTimeCapSeconds (a
// story takes some minutes). A game paused for good, or a time scale stuck at 0, cannot hang a run.
constexpr double kRealTimeMarginSeconds = 300;
constexpr double kRealTimeCapSeconds = 3600;
double realTimeCap(const eng::EngineConfig& config) {
  if (config.max_seconds < 0) return kRealTimeCapSeconds;
  return config.max_seconds + std::max(config.max_seconds, kRealTimeMarginSeconds);
}

// The persistent host of the players.
class ScriptedChild : public eng::Component {
 protected:
  void awake() override {
    token_ = eng::SceneManager::sceneLoaded().add([this](eng::Scene& scene, const std::string&) { onScene(scene.name()); });
    onScene(eng::SceneManager::activeSceneName());
    startSequence(watchInterrupts(), "interrupts");
    if (R().mode == Mode::Impatient) startSequence(mischief(), "mischief");
    if (R().mode == Mode::Monkey) startSequence(monkey(), "monkey");
  }
  void onDestroy() override { eng::SceneManager::sceneLoaded().remove(token_); }
  void update() override {
    const double limit = eng::Engine::config().max_seconds;
    watchRealTime();
    if (R().mode == Mode::Monkey) watchMonkey();
    if (R().mode == Mode::Monkey && limit > 0 &&
        eng::Time::time() + 2 * eng::Time::deltaTime() >= limit + kEndOfRunGraceSeconds) {
      // The run has waited for the switch under way at its end: it never ended.
      if (Zell::SceneLoader::in_transition()) {
        eng::log::error("ScriptedChild: a scene transition is still running " +
                        std::to_string(static_cast<int>(kEndOfRunGraceSeconds)) + " s after the end of the run");
        eng::Engine::requestQuit(5);
      }
    }
    // A scene that hangs fails its run instead of running for ever.
    if (budget_ > 0 && eng::Time::time() - scene_started_ > budget_ && !Zell::SceneLoader::in_transition()) {
      eng::log::error("ScriptedChild: the scene " + scene_ + " did not finish within " + std::to_string(static_cast<int>(budget_)) +
                      " s");
      budget_ = 0;
      eng::Engine::requestQuit(4);
    }
  }

 private:
  void watchMonkey() {
    const double now = eng::Time::time();
    if (now >= next_memory_sample_) {
      eng::trace::write("memory", {{"rss_kb", residentKb()}});
      next_memory_sample_ = now + kMemorySampleSeconds;
    }
    if (Zell::SceneLoader::in_transition()) {
      if (transition_since_ < 0) transition_since_ = now;
    } else {
      transition_since_ = -1;
    }
    // Game time that stands still while real time goes on: a pause (or a time scale of 0).
    const double real = eng::Time::unscaledTime();
    if (now != still_game_time_) {
      still_game_time_ = now;
      still_since_ = real;
    }
    std::string stuck;
    if (transition_since_ >= 0 && now - transition_since_ > kTransitionStuckSeconds) stuck = "a scene transition never ends";
    else if (now - scene_started_ > kMonkeyStuckSeconds) stuck = "the monkey could not leave the scene";
    else if (real - still_since_ > kPausedStuckSeconds)
      stuck = "the game stayed paused for " + std::to_string(static_cast<int>(real - still_since_)) + " s";
    if (stuck.empty()) return;
    reportStuck(stuck, std::to_string(static_cast<int>(now - scene_started_)) + " s");
  }

  // Ends the run with exit code 5 for something that would keep it going for ever (scripts/soak
  // reports the trace's "monkey_stuck").
  void reportStuck(const std::string& what, const std::string& detail) {
    if (stuck_reported_) return;
    stuck_reported_ = true;
    eng::log::error("ScriptedChild: " + what + " (" + scene_ + ", " + detail + ")");
    eng::trace::write(R().mode == Mode::Monkey ? "monkey_stuck" : "autoplay_stuck", {{"scene", scene_}, {"what", what}});
    eng::Engine::requestQuit(5);
  }

  // The run's cap in real time (every mode).
  void watchRealTime() {
    const double cap = realTimeCap(eng::Engine::config());
    if (eng::Time::unscaledTime() < cap) return;
    reportStuck("the run went on for " + std::to_string(static_cast<int>(cap)) + " s of real time",
                "game time " + std::to_string(static_cast<int>(eng::Time::time())) + " s");
  }

  void onScene(const std::string& scene) {
    stopSequence("player");
    // The monkey moves on through the stories and the circus: once a story has closed, or the
    // circus is left, the selector picks the next one.
    if (R().mode == Mode::Monkey && scene == "ChoosBithday" && (story_closed_ || scene_ == "Circus")) {
      R().story = (R().story + 1) % (eng::EngineConfig::kCircusStory + 1);
      story_closed_ = false;
      R().story_entered = false;
      eng::trace::write("monkey", {{"kind", "next_story"}, {"story", R().story}});
    }
    if (scene != "InitScene" && scene != "MainMenu" && scene != "ChoosBithday") R().story_entered = true;
    ++R().visits[scene];
    if (R().mode == Mode::Monkey) eng::trace::write("monkey", {{"kind", "scene"}, {"scene", scene}});
    scene_ = scene;
    scene_started_ = eng::Time::time();
    budget_ = 0;
    // A story's run is over once the selector is back after the story's closing line (the monkey
    // plays on until its time is up).
    if (scene == "CharacterSelection") story_closed_ = GlobalVariables::birthday_id >= 4;
    if (scene == "ChoosBithday" && story_closed_ && R().mode != Mode::Monkey) {
      startSequence(endOfStory(), "player");
      return;
    }
    auto it = players().find(scene);
    if (it == players().end()) return;
    // The monkey also plays: the scene's player moves it on between its fits of mischief (which
    // may take it anywhere, so no scene budget holds for it).
    if (R().mode != Mode::Monkey) budget_ = it->second.budget;
    startSequence(it->second.player(), "player");
  }

  // Whatever covers the game is dealt with first, in every mode.
  static eng::Routine watchInterrupts() {
    for (;;) {
      for (auto& i : interrupts())
        if (i.pending && i.pending()) co_await i.handle();
      co_await eng::wait::nextFrame();
    }
  }

  // Impatient children tap around while the scene talks: now and then a tap on a random spot.
  static eng::Routine mischief() {
    for (;;) {
      co_await eng::wait::seconds(eng::Random::range(0.6f, 1.6f));
      if (Zell::SceneLoader::in_transition() || eng::inject::busy() || eng::CoveringView::isOpen()) continue;
      // A tap beside the things of the scene: the mistakes that must not change the story.
      eng::Vec2 p{eng::Random::range(0.0f, static_cast<float>(eng::Screen::width())),
                  eng::Random::range(0.0f, static_cast<float>(eng::Screen::height()))};
      if (eng::picking::pickScreen(p) || eng::ui::pointerOverUI(p)) continue;
      eng::inject::tapScreen(p);
    }
  }

  // The quit confirmation when it is open or on its way: the monkey may open and close it, never
  // confirm leaving the game.
  static Zell::QuitMenu* openQuitMenu() {
    for (eng::Scene* scene : {&eng::World::active(), &eng::World::persistent()})
      for (std::size_t i = 0; i < scene->rootCount(); ++i)
        for (Zell::QuitMenu* m : scene->root(i)->getComponentsInChildren<Zell::QuitMenu>())
          if (m->menuShown || m->isMoving) return m;
    return nullptr;
  }

  // The pause panel of a pause when it is shown and standing still (not on its way in or out).
  static Zell::PausePanel* shownPausePanel() {
    for (eng::Scene* scene : {&eng::World::active(), &eng::World::persistent()})
      for (std::size_t i = 0; i < scene->rootCount(); ++i)
        for (Zell::PausePanel* p : scene->root(i)->getComponentsInChildren<Zell::PausePanel>())
          if (p->pannel_shown && !p->animation().isRunning() && p->pannel && p->pannel->gameObject()->activeInHierarchy()) return p;
    return nullptr;
  }

  static eng::Routine monkey() {
    const double limit = eng::Engine::config().max_seconds;
    // Fits of mischief between spells in which the scene's player leads, so the monkey gets on
    // through the stories. The spells are timed in real time: game time stands still while paused.
    double fit_ends = 0, calm_ends = 0;
    bool back_in_fit = false;
    for (;;) {
      co_await eng::wait::realtime(eng::Random::range(0.05f, 0.5f));
      if (limit > 0 && eng::Time::time() > limit - 4) co_return;  // calm down before the end
      while (eng::inject::busy()) co_await eng::wait::nextFrame();
      if (Zell::QuitMenu* menu = openQuitMenu()) {
        // Leave it open a moment, then close it: with its close button or the back key.
        co_await eng::wait::realtime(eng::Random::range(0.3f, 1.5f));
        while (eng::inject::busy()) co_await eng::wait::nextFrame();
        if (openQuitMenu() != menu || !menu->menuShown) continue;
        eng::GameObject* close = menu->gameObject()->find(eng::Random::value() < 0.5f ? "Back/Panel/No" : "Back/Panel/Close");
        if (!menu->isMoving && close && close->activeInHierarchy()) {
          eng::inject::tapScreenNamed(screenPointOf(*close), close->name());
          monkeyEvent("tap");
        } else {
          eng::inject::key(eng::Key::Back);
          monkeyEvent("back");
        }
        while (eng::inject::busy()) co_await eng::wait::nextFrame();
        continue;
      }
      if (Zell::PauseManager::paused() && shownPausePanel()) {
        // A child who paused looks at the panel a moment, then plays on: with its resume button,
        // its close button or, in a fit that uses it, the back key (which leaves a story scene).
        co_await eng::wait::realtime(eng::Random::range(0.5f, 3.0f));
        while (eng::inject::busy()) co_await eng::wait::nextFrame();
        Zell::PausePanel* panel = shownPausePanel();
        if (!panel || !Zell::PauseManager::paused()) continue;
        const float pick = eng::Random::value();
        eng::GameObject* button = panel->pannel->gameObject()->find(pick < 0.6f ? "Resume" : "Close");
        if (back_in_fit && pick >= 0.8f) {
          eng::inject::key(eng::Key::Back);
          monkeyEvent("back");
        } else if (button && button->activeInHierarchy()) {
          eng::inject::tapScreenNamed(screenPointOf(*button), button->name());
          monkeyEvent("resume");
        }
        while (eng::inject::busy()) co_await eng::wait::nextFrame();
        continue;
      }
      const double now = eng::Time::unscaledTime();
      if (now >= fit_ends && now >= calm_ends) {
        calm_ends = now + eng::Random::range(6.0f, 20.0f);
        fit_ends = calm_ends + eng::Random::range(2.0f, 6.0f);
        // Most fits stay in the scene: the back key (which leaves a story scene) comes in one fit of five.
        back_in_fit = eng::Random::value() < 0.2f;
      }
      if (now < calm_ends) continue;
      float w = static_cast<float>(eng::Screen::width()), h = static_cast<float>(eng::Screen::height());
      eng::Vec2 p{eng::Random::range(0.0f, w), eng::Random::range(0.0f, h)};
      int action = eng::Random::range(0, 100);
      if (action < 70 || (action >= 85 && action < 92 && !back_in_fit)) {
        eng::inject::tapScreen(p);
        monkeyEvent("tap");
      } else if (action < 85) {
        eng::Vec2 q{eng::Random::range(0.0f, w), eng::Random::range(0.0f, h)};
        eng::inject::dragScreen({p, (p + q) * 0.5f, q}, 4);
        monkeyEvent("drag");
      } else if (action < 92) {
        eng::inject::key(eng::Key::Back);
        monkeyEvent("back");
      } else if (action < 96) {
        eng::inject::pause(true);
        eng::inject::idle(eng::Random::range(5, 60));
        eng::inject::pause(false);
        monkeyEvent("pause");
      } else {
        eng::inject::focus(false);
        eng::inject::idle(eng::Random::range(5, 60));
        eng::inject::focus(true);
        monkeyEvent("focus");
      }
      while (eng::inject::busy()) co_await eng::wait::nextFrame();
    }
  }

  static eng::Routine endOfStory() {
    while (Zell::SceneLoader::in_transition()) co_await eng::wait::nextFrame();
    co_await eng::wait::seconds(1.0);
    eng::log::info("ScriptedChild: the story is over, the selector is back");
    eng::Engine::requestQuit(0);
  }

  eng::EventToken token_ = 0;
  bool story_closed_ = false;  // the frame scene played a closing line
  std::string scene_;
  double scene_started_ = 0;
  double budget_ = 0;
  double next_memory_sample_ = 0;
  double transition_since_ = -1;
  double still_game_time_ = -1, still_since_ = 0;  // game time last seen to change, and the real time then
  bool stuck_reported_ = false;
};

bool installDriver(const eng::EngineConfig& config) {
  auto& r = R();
  r.mode = config.autoplay == "impatient" ? Mode::Impatient : config.autoplay == "monkey" ? Mode::Monkey : Mode::Normal;
  r.story = config.story < 0 ? 0 : config.story;
  r.story_entered = false;
  r.active = true;
  r.visits.clear();
  watch() = PressWatch{};
  // Before the user interface routes the frame's pointer events.
  eng::Engine::addSystem(eng::Phase::Input, "scripted-child.presses", watchPresses, -1001);
  // The monkey's time limit does not stop the game half-way through a scene switch.
  if (r.mode == Mode::Monkey)
    eng::Engine::holdTimeLimitWhile([] { return Zell::SceneLoader::in_transition(); }, kEndOfRunGraceSeconds + 1);
  // The child comes once the first frame runs (objects made now would not survive the engine's start).
  eng::Engine::addSystem(eng::Phase::FrameStart, "scripted-child", [] {
    if (eng::GameObject::findByName("ScriptedChild")) return;
    eng::GameObject* go = eng::GameObject::create("ScriptedChild");
    eng::GameObject::dontDestroyOnLoad(go);
    go->addComponent<ScriptedChild>();
  });
  return true;
}

[[maybe_unused]] const bool g_driver = [] {
  eng::Engine::setAutoplayDriver(installDriver);
  return true;
}();

}  // namespace

Mode mode() { return R().mode; }
int story() { return R().story; }
bool storyEntered() { return R().story_entered; }

int visits(std::string_view scene) {
  auto it = R().visits.find(scene);
  return it == R().visits.end() ? 0 : it->second;
}

bool registerPlayer(std::string scene, Player player, double budget_seconds) {
  players()[std::move(scene)] = {std::move(player), budget_seconds};
  return true;
}

bool hasPlayer(std::string_view scene) { return players().count(scene) > 0; }

bool registerInterrupt(std::string name, std::function<bool()> pending, Player handle) {
  interrupts().push_back({std::move(name), std::move(pending), std::move(handle)});
  return true;
}

eng::Routine tapNow(std::string name_or_path) {
  while (eng::inject::busy()) co_await eng::wait::nextFrame();
  eng::GameObject* target = find(name_or_path);
  if (!target || !target->activeInHierarchy()) co_return;
  eng::inject::tapScreenNamed(screenPointOf(*target), target->name());
  while (eng::inject::busy()) co_await eng::wait::nextFrame();
  co_await eng::wait::nextFrame();
}

eng::GameObject* find(std::string_view name_or_path) {
  return name_or_path.find('/') != std::string_view::npos ? eng::GameObject::findByPath(name_or_path)
                                                          : eng::GameObject::findByName(name_or_path);
}

eng::Vec2 screenPointOf(const eng::GameObject& object) {
  if (auto* rect = object.getComponent<eng::ui::RectTransform>()) {
    auto* canvas = object.getComponentInParent<eng::ui::Canvas>();
    if (canvas) {
      auto corners = rect->worldCorners();
      eng::Vec3 c = (corners[0] + corners[2]) * 0.5f;
      return canvas->rootCanvas() ? canvas->rootCanvas()->worldToScreen(c) : canvas->worldToScreen(c);
    }
  }
  return eng::inject::tapPoint(object);
}

eng::Routine wait(double game_seconds) { co_await eng::wait::seconds(game_seconds); }

eng::Routine waitUntil(std::function<bool()> condition) {
  while (!condition()) co_await eng::wait::nextFrame();
}

eng::Routine tap(std::string name_or_path) {
  for (int attempt = 1;; ++attempt) {
    // A child taps what it can see and reach.
    eng::GameObject* target = nullptr;
    eng::Vec2 p;
    for (;;) {
      target = find(name_or_path);
      if (target && gameOpenToTouch() && pressWouldReach(target, p = screenPointOf(*target))) break;
      co_await eng::wait::nextFrame();
    }
    armWatch(target);
    eng::inject::tapScreenNamed(p, target->name());
    if (mode() == Mode::Impatient && eng::Random::value() < 0.3f) {
      eng::inject::idle(2);
      eng::inject::tapScreenNamed(p, target->name());  // a double tap
    }
    while (eng::inject::busy()) co_await eng::wait::nextFrame();
    co_await eng::wait::nextFrame();
    if (!pressLost()) co_return;
    if (attempt == kPressAttempts) {
      eng::log::error("ScriptedChild: the tap on " + name_or_path + " never reached it");
      co_return;
    }
    eng::log::info("ScriptedChild: the tap on " + name_or_path + " went to something in the way; tapping again");
  }
}

eng::Routine drag(std::vector<eng::Vec3> path, int frames_per_segment) {
  if (path.empty()) co_return;
  for (int attempt = 1;; ++attempt) {
    while (!gameOpenToTouch() || !pressWouldReach(nullptr, eng::picking::worldToScreen(path.front())))
      co_await eng::wait::nextFrame();
    armWatch(nullptr);
    eng::inject::dragWorld(path, frames_per_segment);
    while (eng::inject::busy()) co_await eng::wait::nextFrame();
    co_await eng::wait::nextFrame();
    // Only a drag whose press went astray is made again: one that started left its mark.
    if (!pressLost()) co_return;
    if (attempt == kPressAttempts) {
      eng::log::error("ScriptedChild: a drag never reached the game");
      co_return;
    }
    eng::log::info("ScriptedChild: a drag went to something in the way; dragging again");
  }
}

}  // namespace game::child
