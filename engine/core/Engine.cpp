/*
 * Drives a run from set-up through the frames to tear-down, with its state in one EngineState.
 * Modules and start-up routines collect in static lists and are sorted by order when init() runs
 * them; systems sit in one list sorted on insertion, from which step() picks those of the current
 * phase. init() has to succeed before step() does anything, and run() repeats step() until a quit
 * is requested. A quit lets the current frame finish, and shutdown(), a separate call, takes the
 * last pictures before it tears down the world, the modules and the backend.
 */
#include "engine/core/Engine.h"

#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/core/Backend.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/World.h"
#include "BuildPaths.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

// Taken during static initialisation, so figures measured from it include the set-up before the
// first frame.
const auto kProcessStart = std::chrono::steady_clock::now();

// Big blocks (decoded images, clip samples) come from and go back to the system whole. Left to
// itself the C library raises this bound to the size of the biggest block freed so far, after
// which images of scenes long gone stay resident as free heap the next scene cannot always reuse.
void returnBigBlocksToTheSystem() {
#if defined(__GLIBC__)
  // The static makes this happen once per process, however often init() runs. Setting the
  // threshold by hand also stops the library from adjusting it.
  static const bool set = mallopt(M_MMAP_THRESHOLD, 256 * 1024) != 0;
  (void)set;
#endif
}

struct System {
  Phase phase;
  std::string name;
  std::function<void()> fn;
  int order;
};

struct StartupRoutine {
  std::string name;
  int order;
  std::function<void()> fn;
};

struct StoryboardShot {
  std::string scene;
  // In Time::unscaledTime() seconds, so the wait does not follow the game's time scale.
  double due = 0;
};

struct EngineState {
  EngineConfig config;
  std::unique_ptr<Backend> backend;
  std::vector<System> systems;
  bool running = false;
  bool quit = false;
  int exit_code = 0;
  bool start_scene_claimed = false;
  bool start_scene_done = false;
  // Set when a switch to until_scene is requested, so the run can end before that scene is active.
  bool until_reached = false;
  fs::path data_dir;
  Engine::FrameStats stats;
  bool first_frame = true;
  std::vector<StoryboardShot> pending_shots;
  std::vector<std::pair<std::string, std::string>> storyboard;  // (file, scene)
  // 0 means no handler is registered; Event hands out tokens from 1 up.
  EventToken scene_loaded_token = 0;
  std::function<bool()> limit_hold;
  double limit_grace = 0;
};

EngineState& E() {
  static EngineState e;
  return e;
}

// A local static, because modules register from static initialisers of other source files, whose
// order is not defined. The list is built by whichever call comes first.
std::vector<EngineModule>& modules() {
  static std::vector<EngineModule> m;
  return m;
}
std::vector<StartupRoutine>& startupRoutines() {
  static std::vector<StartupRoutine> r;
  return r;
}
std::function<bool(const EngineConfig&)>& autoplayFactory() {
  static std::function<bool(const EngineConfig&)> f;
  return f;
}

// A variable that is set but empty counts as unset. With XDG_DATA_HOME unset and HOME=/h the
// result is /h/.local/share/FourBirthdays; with neither, a folder under the current directory.
fs::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "FourBirthdays";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/FourBirthdays";
  return fs::current_path() / "FourBirthdaysData";
}

void runSystems(Phase phase) {
  // Systems may be added while running; new ones join the next frame.
  auto& systems = E().systems;
  std::size_t n = systems.size();
  // The second bound matters when a system removes others and the list gets shorter than n.
  for (std::size_t i = 0; i < n && i < systems.size(); ++i) {
    if (systems[i].phase != phase) continue;
    // Copied, because a system that adds or removes systems moves or destroys the list's elements
    // while its own function is still running.
    auto fn = systems[i].fn;
    // A std::exception costs that system the rest of its turn; the later systems of the phase
    // still run.
    try {
      fn();
    } catch (const std::exception& e) {
      log::error("Engine: system " + systems[i].name + " threw: " + e.what());
    }
  }
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Takes the sorted value at p * (n - 1), rounded down, without interpolating: 10 values at p =
// 0.99 give 8.91, so index 8, the ninth smallest. The vector is a copy, so sorting leaves the
// caller's frame order alone. No values give 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto idx = static_cast<std::size_t>(std::clamp(p * (static_cast<double>(v.size()) - 1), 0.0, static_cast<double>(v.size() - 1)));
  return v[idx];
}

std::string sanitizeFileName(const std::string& s) {
  std::string out;
  // The cast is needed because isalnum is undefined for negative char values. "Map 2/b" becomes
  // "Map_2_b".
  for (char c : s) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
  return out;
}

void writeStoryboardIndex() {
  auto& e = E();
  if (e.config.storyboard.empty()) return;
  std::ofstream out(e.config.storyboard / "index.html");
  out << "<!doctype html><meta charset=\"utf-8\"><title>Four Birthdays storyboard</title>\n"
         "<style>body{font-family:sans-serif;background:#fdf6ec}figure{display:inline-block;margin:8px}"
         "img{width:320px;border:1px solid #ccc}figcaption{text-align:center}</style>\n<h1>Storyboard</h1>\n";
  // The links are bare file names, relative to the index, so the folder can be moved as a whole.
  for (auto& [file, scene] : e.storyboard)
    out << "<figure><a href=\"" << file << "\"><img src=\"" << file << "\"></a><figcaption>" << scene
        << "</figcaption></figure>\n";
}

void render(bool capture_storyboard) {
  auto& e = E();
  // The presentation's system clears the frame and draws it.
  runSystems(Phase::Render);
  if (capture_storyboard) {
    // The list is taken out first and cleared, since a moved-from vector has no guaranteed
    // content.
    auto shots = std::move(e.pending_shots);
    e.pending_shots.clear();
    for (auto& shot : shots) {
      char prefix[16];
      // Numbered by the shots stored so far, so a failed capture leaves no gap: after two stored
      // shots the next file starts with "003-".
      std::snprintf(prefix, sizeof prefix, "%03zu-", e.storyboard.size() + 1);
      std::string file = std::string(prefix) + sanitizeFileName(shot.scene) + ".png";
      if (e.backend->capturePng(e.config.storyboard / file)) e.storyboard.emplace_back(file, shot.scene);
    }
  }
}

}  // namespace

// The constant result lets FB_ENGINE_MODULE register a module while it initialises a static bool.
bool Engine::registerModule(EngineModule module) {
  modules().push_back(std::move(module));
  return true;
}

void Engine::requestStoryboardShot(std::string caption, double delay) {
  // Without a storyboard folder nothing would collect the shots, so the request is dropped.
  if (E().config.storyboard.empty()) return;
  E().pending_shots.push_back({std::move(caption), Time::unscaledTime() + delay});
}

bool Engine::storyboardShotsPending() { return !E().pending_shots.empty(); }
std::size_t Engine::storyboardShotCount() { return E().storyboard.size(); }

bool Engine::registerStartupRoutine(std::string name, int order, std::function<void()> routine) {
  startupRoutines().push_back({std::move(name), order, std::move(routine)});
  return true;
}

void Engine::addSystem(Phase phase, std::string name, std::function<void()> system, int order) {
  auto& systems = E().systems;
  System s{phase, std::move(name), std::move(system), order};
  // upper_bound puts a system behind those of equal order, so ties run in the order they were
  // added: 0 added to 0, 0, 5 lands at index 2. The list mixes phases; runSystems() filters them.
  auto it = std::upper_bound(systems.begin(), systems.end(), s,
                             [](const System& a, const System& b) { return a.order < b.order; });
  systems.insert(it, std::move(s));
}

void Engine::removeSystem(std::string_view name) {
  // Removes each system of that name, whatever its phase; an unknown name does nothing.
  std::erase_if(E().systems, [&](const System& s) { return s.name == name; });
}

void Engine::setAutoplayDriver(std::function<bool(const EngineConfig&)> factory) { autoplayFactory() = std::move(factory); }
bool Engine::autoplayAvailable() { return static_cast<bool>(autoplayFactory()); }

const EngineConfig& Engine::config() { return E().config; }
// Valid only between a successful backend set-up in init() and the end of shutdown(); outside that
// the pointer is null.
Backend& Engine::backend() { return *E().backend; }
fs::path Engine::dataDir() { return E().data_dir; }
bool Engine::running() { return E().running; }

void Engine::requestQuit(int exit_code) {
  // The first request wins: a quit with 0 is not turned into 3 by a time limit noticed later.
  if (E().quit) return;
  E().quit = true;
  E().exit_code = exit_code;
}

int Engine::exitCode() {
  // A run in which a scene of the build could not be loaded did not do what it was asked.
  int code = E().exit_code;
  // Replaces just success (0) and the missed until_scene (3). With one failed load, 3 becomes 6,
  // while a code of 1 stays 1.
  if (SceneManager::failedLoads() > 0 && (code == 0 || code == 3)) return kExitSceneLoadFailed;
  return code;
}

void Engine::notifySwitchRequest(std::string_view scene) {
  auto& e = E();
  if (!e.config.until_scene.empty() && scene == e.config.until_scene) e.until_reached = true;
}

void Engine::claimStartScene() { E().start_scene_claimed = true; }

void Engine::holdTimeLimitWhile(std::function<bool()> busy, double grace_seconds) {
  E().limit_hold = std::move(busy);
  // A negative grace counts as none. An empty `busy` lifts the hold, since step() tests the
  // function before it calls it.
  E().limit_grace = std::max(0.0, grace_seconds);
}

const Engine::FrameStats& Engine::stats() { return E().stats; }

bool Engine::init(const EngineConfig& config) {
  returnBigBlocksToTheSystem();
  auto& e = E();
  // A second init() without a shutdown() in between first tears down the old run, so its modules
  // are not set up twice.
  if (e.running) shutdown();
  e.config = config;
  e.quit = false;
  e.exit_code = 0;
  e.start_scene_claimed = false;
  e.start_scene_done = false;
  e.until_reached = false;
  e.stats = {};
  e.first_frame = true;
  e.pending_shots.clear();
  e.storyboard.clear();
  e.limit_hold = nullptr;
  e.limit_grace = 0;
  Time::reset();
  Input::reset();
  Application::reset();
  Random::seed(config.seed);

  if (!config.trace.empty()) trace::open(config.trace);

  // Assets: the generated folder first, then the sources.
  std::vector<fs::path> roots = config.asset_roots;
  if (roots.empty()) roots = {FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
  std::vector<fs::path> resource_roots, scene_roots;
  for (auto& r : roots) {
    resource_roots.push_back(r / "resources");
    scene_roots.push_back(r / "scenes");
  }
  Resources::setRoots(resource_roots);
  SceneFileLoader::setSceneFolders(scene_roots);
  std::vector<std::string> build;
  // The first folder with a usable list wins. A folder without build.json is passed over silently,
  // an unusable one is logged and the next is tried.
  for (auto& dir : scene_roots) {
    std::ifstream in(dir / "build.json");
    if (!in) continue;
    // With exceptions off, broken JSON gives a discarded value, which fails is_object() below.
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_object() && json.contains("scenes") && json["scenes"].is_array()) {
      for (auto& s : json["scenes"])
        if (s.is_string()) build.push_back(s.get<std::string>());
      break;
    }
    log::error("Engine: " + (dir / "build.json").string() + " is not a valid build list");
  }
  // InitScene has to be at index 0: the bootstrap scene is given that index below, and step()
  // takes an index above 0 as the first real scene. Erasing it first avoids a duplicate, so [Menu,
  // InitScene] becomes [InitScene, Menu].
  if (build.empty() || build.front() != "InitScene") {
    log::warning("Engine: the build list does not start with \"InitScene\"; adding it at position 0");
    std::erase(build, std::string("InitScene"));
    build.insert(build.begin(), "InitScene");
  }
  SceneManager::setBuildList(build);
  // Loads wait for their decodes over frames where frames follow the real clock (and in bench runs).
  SceneManager::setSpreadLoads(!config.headless || config.bench);

  e.data_dir = config.data_dir.empty() ? defaultDataDir() : config.data_dir;
  // The error_code overload reports instead of throwing; without the folder the run still goes on.
  std::error_code ec;
  fs::create_directories(e.data_dir, ec);
  if (ec) log::error("Engine: cannot create the data folder " + e.data_dir.string() + ": " + ec.message());
  Prefs::open(e.data_dir / "prefs.json");
  // On a real clock a save's sync does not hold up the frame that asks for it.
  Prefs::setWriteBehind(!config.headless || config.bench);

  e.backend = config.headless ? makeHeadlessBackend() : makeWindowBackend();
  // No module is set up yet at this point, so the backend and the trace are all that is undone
  // here.
  if (!e.backend->init(config)) {
    e.backend.reset();
    trace::close();
    return false;
  }

  auto mods = modules();
  // A copy is sorted, and stably, so modules of equal order keep their registration order.
  // shutdown() sorts the same way and walks it backwards.
  std::stable_sort(mods.begin(), mods.end(), [](auto& a, auto& b) { return a.order < b.order; });
  for (auto& m : mods)
    if (m.init) m.init(config);

  if (!config.autoplay.empty()) {
    if (!autoplayFactory() || !autoplayFactory()(config)) {
      log::error("Engine: the scripted child is not available");
      // The modules are up by now, so a plain return would leave them running. `running` is still
      // false, which keeps shutdown() from printing figures.
      shutdown();
      return false;
    }
  }

  if (!config.storyboard.empty()) {
    fs::create_directories(config.storyboard, ec);
    // Added before the sceneLoaded event at the end of init(), so InitScene gets a picture as
    // well.
    e.scene_loaded_token = SceneManager::sceneLoaded().add([](Scene& scene, const std::string&) {
      // The shot is taken once the scene has had time to show itself (a fade in, say).
      E().pending_shots.push_back({scene.name(), Time::unscaledTime() + 1.5});
    });
  }

  // Set ahead of the routines and the waking objects, so code they call already sees a running
  // engine.
  e.running = true;
  // The bootstrap scene is active (empty) while the start-up routines run, then its objects wake.
  World::reset();
  World::active().name_ = "InitScene";
  World::active().build_index_ = 0;
  auto routines = startupRoutines();
  std::stable_sort(routines.begin(), routines.end(), [](auto& a, auto& b) { return a.order < b.order; });
  for (auto& r : routines) {
    if (!config.run_startup_routines) break;
    // A routine that throws is logged, and the ones after it still run.
    try {
      r.fn();
    } catch (const std::exception& ex) {
      log::error("Engine: start-up routine " + r.name + " threw: " + ex.what());
    }
  }
  // The file's objects are built in a scene of their own and moved over, so roots that the
  // routines created in the active scene stay, ahead of them.
  auto initial = SceneFileLoader::buildScene("InitScene");
  if (initial) {
    Scene& active = World::active();
    for (auto& root : initial->roots_) {
      // The whole tree has to point at the active scene, because the temporary one goes away at
      // the end of this block.
      root->setSceneRecursive(&active);
      active.roots_.push_back(std::move(root));
    }
    initial->roots_.clear();
    active.problems_ = initial->problems_;
    // Waking waits until the roots are in place, so that a waking component can find objects from
    // any of them.
    World::wakeRoots(active);
  }
  trace::write("scene_loaded", {{"name", "InitScene"}, {"from", ""}});
  SceneManager::sceneLoaded().invoke(World::active(), "");
  return true;
}

bool Engine::step() {
  auto& e = E();
  if (!e.running) return false;
  auto t0 = std::chrono::steady_clock::now();

  Prefs::collectWrites();
  e.backend->pollEvents();
  if (e.backend->closeRequested()) {
    Application::onQuit().invoke();
    // The rest of this frame still runs; step() returns false at its end.
    requestQuit(0);
  }
  int fixed_steps = Time::beginFrame(e.backend->frameSeconds());
  Input::beginFrame();
  Application::deliverQueued();
  runSystems(Phase::FrameStart);
  World::runStarts();
  // The number of steps follows the elapsed time; when none is due, neither fixedUpdate() nor the
  // FixedStep systems run in this frame.
  for (int i = 0; i < fixed_steps; ++i) {
    Time::beginFixedStep();
    World::fixedUpdate();
    runSystems(Phase::FixedStep);
    Time::endFixedStep();
  }
  runSystems(Phase::Input);
  World::update();
  World::runInvokes();
  World::tickSequences(false);
  runSystems(Phase::Animation);
  World::lateUpdate();
  double update_ms = msSince(t0);

  auto t1 = std::chrono::steady_clock::now();
  bool shot_due = false;
  // A pending scene load makes waiting shots due at once, since the scene they should show is
  // replaced at the end of this frame.
  for (auto& s : e.pending_shots)
    shot_due = shot_due || Time::unscaledTime() >= s.due || World::loadPending();
  bool draw = !e.backend->headless() || e.config.render_every_frame || e.config.bench || shot_due;
  if (draw) {
    render(shot_due);
    e.backend->present();
  }
  double render_ms = draw ? msSince(t1) : 0;

  auto t2 = std::chrono::steady_clock::now();
  // Timed together with the first half as update_ms, so drawing and presenting stay out of that
  // figure.
  World::tickSequences(true);
  runSystems(Phase::EndOfFrame);
  World::endOfFrame();
  update_ms += msSince(t2);

  // --scene: if no scene loader took charge of it, go there directly after the first frame.
  if (!e.start_scene_done && !e.config.start_scene.empty()) {
    // Set whether or not the scene was claimed, so this is decided once, after code in InitScene
    // has had a frame to call claimStartScene().
    e.start_scene_done = true;
    if (!e.start_scene_claimed) SceneManager::loadScene(e.config.start_scene);
  }

  if (e.first_frame) {
    e.first_frame = false;
    e.stats.first_frame_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart).count();
  }
  // 0 stands for not measured yet, and InitScene is left out by its index 0.
  if (e.stats.first_scene_frame_ms == 0 && World::active().buildIndex() > 0)
    e.stats.first_scene_frame_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart).count();
  e.stats.update_ms.push_back(update_ms);
  // Frames that were not drawn add no entry, or zeros would pull the render median down.
  if (draw) e.stats.render_ms.push_back(render_ms);

  const auto& c = e.config;
  // The second test also ends a run whose target is active without a switch request, such as
  // InitScene.
  if (!c.until_scene.empty() && (e.until_reached || SceneManager::activeSceneName() == c.until_scene)) {
    requestQuit(0);
  }
  // A negative limit means none. The 1e-9 absorbs rounding in the summed frame times: sixty steps
  // of 1/60 s may end just under 1.0 and still reach a limit of 1.
  bool out_of_seconds = c.max_seconds >= 0 && Time::time() + 1e-9 >= c.max_seconds;
  // With a limit of 10 and a grace of 5, a busy hold keeps the run going until 15 s at most.
  // `limit_hold` is asked only once the limit is reached, and it does not stretch max_frames.
  if (out_of_seconds && e.limit_hold && Time::time() + 1e-9 < c.max_seconds + e.limit_grace && e.limit_hold())
    out_of_seconds = false;
  bool out_of_time =
      out_of_seconds || (c.max_frames >= 0 && static_cast<std::int64_t>(Time::frameCount()) >= c.max_frames);
  // A quit already requested, for example because until_scene was reached in this same frame, must
  // not be logged as a miss.
  if (out_of_time && !e.quit) {
    if (!c.until_scene.empty()) {
      log::error("Engine: the time limit came before the scene " + c.until_scene);
      requestQuit(3);
    } else {
      requestQuit(0);
    }
  }
  return !e.quit;
}

int Engine::run() {
  while (step()) {
  }
  if (int failed = SceneManager::failedLoads(); failed > 0)
    log::error("Engine: " + std::to_string(failed) + " scene load(s) failed in this run; exit code " +
               std::to_string(kExitSceneLoadFailed));
  return exitCode();
}

void Engine::shutdown() {
  auto& e = E();
  if (e.backend && !e.config.screenshot.empty()) {
    // Drawn anew, because a headless run may not have rendered its last frame. This has to come
    // first, while the systems, the world and the backend still exist.
    render(false);
    e.backend->capturePng(e.config.screenshot);
  }
  if (e.backend && !e.config.storyboard.empty()) {
    // Shots still waiting are taken from the final picture rather than lost.
    if (!e.pending_shots.empty()) render(true);
    writeStoryboardIndex();
  }
  if (e.scene_loaded_token) SceneManager::sceneLoaded().remove(e.scene_loaded_token);
  e.scene_loaded_token = 0;
  if ((e.config.bench || e.config.stats) && e.running) {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("frames: %zu\n", e.stats.update_ms.size());
    std::printf("update_ms_median: %.3f\n", percentile(e.stats.update_ms, 0.5));
    std::printf("update_ms_p99: %.3f\n", percentile(e.stats.update_ms, 0.99));
    std::printf("render_ms_median: %.3f\n", percentile(e.stats.render_ms, 0.5));
    std::printf("render_ms_p99: %.3f\n", percentile(e.stats.render_ms, 0.99));
    std::printf("start_to_first_frame_ms: %.1f\n", e.stats.first_frame_ms);
    std::printf("start_to_first_scene_frame_ms: %.1f\n", e.stats.first_scene_frame_ms);
    std::printf("game_seconds: %.3f\n", Time::time());
    std::printf("wall_seconds: %.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count());
    std::printf("longest_scene_load_ms: %.2f\n", SceneManager::longestLoadSeconds() * 1000.0);
    std::printf("peak_rss_kb: %ld\n", usage.ru_maxrss);
    std::fflush(stdout);
  }
  // Objects go before the modules, so that components being destroyed still find the modules set
  // up.
  World::reset();
  auto mods = modules();
  std::stable_sort(mods.begin(), mods.end(), [](auto& a, auto& b) { return a.order < b.order; });
  // The reverse of set-up, so a module goes before those it could build on.
  for (auto it = mods.rbegin(); it != mods.rend(); ++it)
    if (it->shutdown) it->shutdown();
  // Modules and start-up routines stay registered for a later init(); systems do not, so their
  // owners have to add them again.
  e.systems.clear();
  e.limit_hold = nullptr;
  Prefs::setWriteBehind(false);  // what is queued is written, then the last save here
  Prefs::save();
  e.backend.reset();
  SceneManager::sceneLoaded().clear();
  Application::reset();
  Input::reset();
  Resources::clearCache();
  trace::close();
  e.running = false;
}

}  // namespace eng
