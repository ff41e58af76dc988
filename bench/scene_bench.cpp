// fourbirthdays-bench --scenes: every scene of the build list loaded in turn in one headless session
// (software renderer, every frame drawn), one row per scene, then the whole-game figures from runs
// of the game itself beside their goals; the same figures as JSON and as an SVG chart.
//
//   fourbirthdays-bench --scenes [--frames N] [--runs N] [--only A,B] [--no-game]
//                                [--json FILE] [--svg FILE] [--game PATH]

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Draw.h"
#include "engine/render/Sprite.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/text/Fonts.h"
#include "framework/SceneLoader.h"
#include "framework/Scenes.h"
#include "BuildPaths.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The goals every figure is printed beside.
constexpr double kGoalStartMs = 300, kGoalStartFloorFactor = 2;
constexpr double kGoalPeakMb = 150;
constexpr double kGoalLoadMs = 50, kGoalSwitchFrameMs = 16.7;
constexpr double kGoalRenderP99Ms = 4, kGoalUpdateP99Ms = 0.5;
constexpr double kGoalAutoplaySpeed = 100;
constexpr double kGoalAssetsMb = 60;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Takes its own copy to sort and returns a real sample, rounding the rank down: for 180 samples
// and p = 0.99, 0.99 * 179 = 177.21 picks index 177, the third largest. No samples give 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto idx = static_cast<std::size_t>(std::clamp(p * (static_cast<double>(v.size()) - 1), 0.0, static_cast<double>(v.size() - 1)));
  return v[idx];
}
// With an even count this is the lower of the two middle values, not their mean: four samples pick
// index 1.
double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

// The second number in statm is the resident size in pages, hence the factor of the page size. If
// the file can't be read the result is 0.
double residentMb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Defaults that sceneBenchMain() overwrites from the command line; an empty `only` means the whole
// build list.
struct Options {
  int frames = 180;
  int runs = 5;
  int draw_threads = -1;  // the engine's own choice
  bool game = true;
  std::vector<std::string> only;
  fs::path json = "bench-scenes.json", svg = "bench-scenes.svg";
  fs::path game_binary;
};

// One line of the table. A scene that does not become active keeps zeros in its render and update
// figures, with `loaded` false.
struct SceneRow {
  std::string name;
  bool loaded = false;
  double load_ms = 0, switch_frame_max_ms = 0;
  double render_p50 = 0, render_p99 = 0, update_p50 = 0, update_p99 = 0;
  double rss_mb = 0;
  int frames = 0;
  std::string left_to;  // the scene it switched to by itself during the measurement
};

// `exit_code` stays -1 when the game could not be started or waited for, and is also -1 when a
// signal ended it.
struct RunResult {
  bool ok = false;
  int exit_code = -1;
  std::map<std::string, double> figures;
  double peak_mb = 0;
};

// Runs the game with these arguments, reads its "key: value" lines and its peak resident memory.
RunResult runGame(const fs::path& binary, const std::vector<std::string>& args) {
  RunResult r;
  int pipefd[2];
  if (pipe(pipefd) != 0) return r;
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    // The child's output goes into the pipe and its error output is dropped. The original pipe
    // ends are closed afterwards, as the copy on stdout is the one the game writes to.
    dup2(pipefd[1], STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    close(pipefd[0]);
    close(pipefd[1]);
    // argv points into the strings of `all`, so `all` must not change once the pointers are taken.
    // execv needs the closing null pointer.
    std::vector<std::string> all{binary.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
    // the parent, which would otherwise run or be printed twice; the parent sees exit code 127.
    _exit(127);
  }
  // The parent has to give up its writing end, or the read loop below would never see the end of
  // the output.
  close(pipefd[1]);
  std::string out;
  char buf[4096];
  // All output is read before the wait: a game that fills the pipe while nobody reads would block
  // and never exit.
  for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(pipefd[0]);
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child. The totals for all children would carry the largest
  // peak of earlier runs into later ones.
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Linux gives ru_maxrss in KiB, so 153600 becomes 150 MB.
  r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    auto colon = line.find(": ");
    // Keeps lines whose key has no space: "game_seconds: 12.5" passes, while "some text: 3" is
    // passed over because its first space comes before the colon.
    if (colon == std::string::npos || line.find(' ') < colon) continue;
    try {
      // stod reads the leading number and ignores what follows it; a value that does not start
      // with a number throws, and the line is skipped.
      r.figures[line.substr(0, colon)] = std::stod(line.substr(colon + 2));
    } catch (...) {
    }
  }
  r.ok = r.exit_code == 0;
  return r;
}

// Decoding only what the first scene's first frame shows: its images and its font.
double floorMs(const std::vector<std::string>& sprite_paths) {
  std::vector<fs::path> files;
  for (const auto& p : sprite_paths) {
    // A path is tried as it stands and then below Sprites/; images found in neither place are left
    // out of the floor.
    auto f = eng::Resources::find(p, {".png"});
    if (!f && p.rfind("Sprites/", 0) != 0) f = eng::Resources::find("Sprites/" + p, {".png"});
    if (f) files.push_back(*f);
  }
  const auto& chain = eng::text::Fonts::defaultChain();
  std::vector<double> times;
  // The median of five passes keeps a slow first read from the disk from setting the floor.
  for (int run = 0; run < 5; ++run) {
    auto t0 = Clock::now();
    for (const auto& f : files) {
      SDL_Surface* s = IMG_Load(f.c_str());
      if (!s) continue;
      // The conversion to ARGB8888 is counted even though the result is thrown away at once.
      SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(s);
      if (c) SDL_FreeSurface(c);
    }
    if (!chain.empty()) {
      // Only the first font of the fallback chain is opened, and no glyph is drawn with it.
      if (TTF_Font* font = TTF_OpenFontIndex(chain.front().file.c_str(), 48, chain.front().index)) TTF_CloseFont(font);
    }
    times.push_back(msSince(t0));
  }
  return median(times);
}

// Adds up the regular files at any depth; a folder that does not exist counts as 0 instead of
// stopping the report.
std::uintmax_t folderBytes(const fs::path& dir) {
  std::uintmax_t total = 0;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return 0;
  for (const auto& e : fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec)) {
    std::error_code ec2;
    if (e.is_regular_file(ec2)) total += e.file_size(ec2);
  }
  return total;
}

std::string fmt(double v, int digits = 2) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

const char* verdict(bool ok) { return ok ? "ok" : "MISSED"; }

void writeSvg(const fs::path& file, const std::vector<SceneRow>& rows) {
  // One row per scene: load time, render p50/p99 and update p99, each column on its own scale
  // with the goal drawn as a line.
  struct Column {
    const char* title;
    double goal;
    std::function<double(const SceneRow&)> a, b;  // b: the wider, lighter bar (p99), a the darker (p50)
  };
  std::vector<Column> cols = {
      {"load ms", kGoalLoadMs, [](const SceneRow& r) { return r.load_ms; }, nullptr},
      {"render ms p50 / p99", kGoalRenderP99Ms, [](const SceneRow& r) { return r.render_p50; },
       [](const SceneRow& r) { return r.render_p99; }},
      {"update ms p50 / p99", kGoalUpdateP99Ms, [](const SceneRow& r) { return r.update_p50; },
       [](const SceneRow& r) { return r.update_p99; }},
  };
  // Each column takes 260 pixels and a gap of 20, so three columns give a width of 130 + 3 * 280 +
  // 10 = 980.
  const int label_w = 130, col_w = 260, row_h = 18, top = 40;
  const int width = label_w + static_cast<int>(cols.size()) * (col_w + 20) + 10;
  const int height = top + static_cast<int>(rows.size()) * row_h + 20;
  std::ofstream out(file);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" font-family=\"sans-serif\" font-size=\"11\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fdf6ec\"/>\n";
  for (std::size_t c = 0; c < cols.size(); ++c) {
    // The axis reaches at least one and a half times the goal, and further if a bar needs it. For
    // the 50 ms load goal it ends at 75 with the goal line at pixel 173 of 260; a scene that takes
    // 200 ms moves the line to 65.
    double scale = cols[c].goal * 1.5;
    for (const auto& r : rows) scale = std::max({scale, cols[c].a(r), cols[c].b ? cols[c].b(r) : 0.0});
    int x0 = label_w + static_cast<int>(c) * (col_w + 20);
    out << "<text x=\"" << x0 << "\" y=\"16\" font-weight=\"bold\">" << cols[c].title << " (goal " << fmt(cols[c].goal, 1)
        << ", axis to " << fmt(scale, 1) << ")</text>\n";
    int gx = x0 + static_cast<int>(cols[c].goal / scale * col_w);
    out << "<line x1=\"" << gx << "\" y1=\"" << top - 12 << "\" x2=\"" << gx << "\" y2=\"" << height - 16
        << "\" stroke=\"#c0392b\" stroke-dasharray=\"4 3\"/>\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      int y = top + static_cast<int>(i) * row_h;
      // SVG paints in document order, so the p99 bar has to come first for the shorter p50 bar to
      // lie on top of it. The load column has no second bar.
      if (cols[c].b) {
        double v = cols[c].b(rows[i]);
        out << "<rect x=\"" << x0 << "\" y=\"" << y - 11 << "\" width=\"" << static_cast<int>(v / scale * col_w)
            << "\" height=\"13\" fill=\"#9ecae1\"><title>" << rows[i].name << " " << fmt(v) << "</title></rect>\n";
      }
      double v = cols[c].a(rows[i]);
      out << "<rect x=\"" << x0 << "\" y=\"" << y - 9 << "\" width=\"" << static_cast<int>(v / scale * col_w)
          << "\" height=\"9\" fill=\"#3182bd\"><title>" << rows[i].name << " " << fmt(v) << "</title></rect>\n";
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    out << "<text x=\"4\" y=\"" << top + static_cast<int>(i) * row_h << "\">" << rows[i].name << "</text>\n";
  out << "</svg>\n";
}

// Runs all scenes in one session, so memory and caches left by earlier scenes are part of the
// later rows. Returns no rows if the engine does not start.
std::vector<SceneRow> benchScenes(const Options& o, std::vector<std::string>* first_scene_sprites) {
  std::vector<SceneRow> rows;
  eng::testing::HeadlessGame::Options go;
  go.tweak = [](eng::EngineConfig& c) {
    c.render_every_frame = true;  // every frame drawn, as on a screen
    c.bench = true;               // and loads spread over frames, as on a screen
    c.host_ads = "off";
  };
  eng::testing::HeadlessGame game(go);
  if (!game.ok()) {
    std::fprintf(stderr, "fourbirthdays-bench: the engine did not start\n");
    return rows;
  }
  // The first scene, as the start-up leads to it.
  game.runUntil([] { return eng::SceneManager::activeSceneBuildIndex() > 0; }, 20);
  // Read before any other scene is asked for, so that the list holds what was loaded on the way to
  // the first scene; floorMs() decodes these images later.
  if (first_scene_sprites) *first_scene_sprites = eng::Sprite::cachedPaths();

  const auto& build = eng::SceneManager::buildList();
  // Starts at 1, in line with the wait above for a build index greater than 0: entry 0 is not
  // measured.
  for (std::size_t i = 1; i < build.size(); ++i) {
    const std::string& name = build[i];
    if (!o.only.empty() && std::find(o.only.begin(), o.only.end(), name) == o.only.end()) continue;
    SceneRow row;
    row.name = name;
    auto target = Zell::sceneFromName(name);
    if (!target) {
      std::fprintf(stderr, "fourbirthdays-bench: %s is not a scene the loader knows; skipped\n", name.c_str());
      continue;
    }
    // One transition at a time: let one the scene started on its own end first.
    game.runUntil([] { return !Zell::SceneLoader::in_transition() && !eng::World::loadPending(); }, 30);
    // The clock starts after the wait for earlier transitions, so their time is not charged to
    // this scene.
    auto t0 = Clock::now();
    Zell::SceneLoader::SwitchToScene(*target, Zell::TransitionMethod::None);
    // Until the first frame drawn with the new scene active.
    for (int guard = 0; guard < 600; ++guard) {
      auto f0 = Clock::now();
      game.step();
      row.switch_frame_max_ms = std::max(row.switch_frame_max_ms, msSince(f0));
      if (eng::SceneManager::activeSceneName() == name) {
        row.loaded = true;
        break;
      }
    }
    // The scene may become active in the middle of a step, so one more whole frame is run with it.
    // That frame counts towards both the load time and the slowest switch frame.
    if (row.loaded) {
      auto f0 = Clock::now();
      game.step();
      row.switch_frame_max_ms = std::max(row.switch_frame_max_ms, msSince(f0));
    }
    row.load_ms = msSince(t0);
    row.rss_mb = residentMb();
    if (!row.loaded) {
      std::fprintf(stderr, "fourbirthdays-bench: %s did not become active\n", name.c_str());
      // The failed row is kept, because the table shows it and the exit code depends on it.
      rows.push_back(row);
      continue;
    }
    const auto& stats = eng::Engine::stats();
    // The engine's lists grow through the whole session. Their lengths are noted here so that only
    // samples added from now on are used, and as indices, because growth can invalidate iterators.
    std::size_t u0 = stats.update_ms.size(), r0 = stats.render_ms.size();
    for (int f = 0; f < o.frames; ++f) {
      game.step();
      // Stops when the scene leaves by itself, so that frames of the next scene don't pile up in
      // this row. "(loading)" stands for a load still pending, when the next scene is not active
      // yet.
      if (eng::SceneManager::activeSceneName() != name || eng::World::loadPending()) {
        row.left_to = eng::World::loadPending() ? "(loading)" : eng::SceneManager::activeSceneName();
        break;
      }
    }
    std::vector<double> upd(stats.update_ms.begin() + static_cast<std::ptrdiff_t>(u0), stats.update_ms.end());
    std::vector<double> ren(stats.render_ms.begin() + static_cast<std::ptrdiff_t>(r0), stats.render_ms.end());
    // Counted from the samples, so it is smaller than the requested number when the scene left
    // early.
    row.frames = static_cast<int>(upd.size());
    row.update_p50 = percentile(upd, 0.5);
    row.update_p99 = percentile(upd, 0.99);
    row.render_p50 = percentile(ren, 0.5);
    row.render_p99 = percentile(ren, 0.99);
    rows.push_back(row);
    std::fflush(stdout);
  }
  return rows;
}

}  // namespace

// Parses the options, measures the scenes, then runs the game itself, and prints and writes the
// results. Returns 2 for a wrong command line, 1 if a scene did not load or none was measured,
// otherwise 0.
int sceneBenchMain(const std::vector<std::string>& args, const char* argv0) {
  Options o;
  o.game_binary = fs::absolute(fs::path(argv0)).parent_path() / "fourbirthdays";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on to the option's value, so the loop does not take the value for another option.
    // `a` still refers to the option itself, which the messages and the comparisons below need.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 < args.size()) return args[++i];
      std::fprintf(stderr, "fourbirthdays-bench: %s needs a value\n", a.c_str());
      return std::nullopt;
    };
    if (a == "--scenes") continue;
    if (a == "--no-game") {
      o.game = false;
    } else if (a == "--frames" || a == "--runs" || a == "--only" || a == "--json" || a == "--svg" || a == "--game" ||
               a == "--draw-threads") {
      auto v = value();
      if (!v) return 2;
      try {
        // Zero and negative counts become 1, so there is at least one frame or run to take figures
        // from. For --draw-threads 0 is a valid value, and only the default of -1 leaves the
        // engine's choice alone.
        if (a == "--frames") o.frames = std::max(1, std::stoi(*v));
        else if (a == "--runs") o.runs = std::max(1, std::stoi(*v));
        else if (a == "--json") o.json = *v;
        else if (a == "--svg") o.svg = *v;
        else if (a == "--game") o.game_binary = *v;
        else if (a == "--draw-threads") o.draw_threads = std::max(0, std::stoi(*v));
        else {
          // Empty names are dropped: "A,,B" selects A and B.
          std::stringstream ss(*v);
          for (std::string s; std::getline(ss, s, ',');)
            if (!s.empty()) o.only.push_back(s);
        }
      } catch (...) {
        std::fprintf(stderr, "fourbirthdays-bench: %s needs a number\n", a.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr,
                   "fourbirthdays-bench: unknown option %s\n"
                   "usage: fourbirthdays-bench --scenes [--frames N] [--runs N] [--only A,B] [--no-game] "
                   "[--json FILE] [--svg FILE] [--game PATH] [--draw-threads N]\n",
                   a.c_str());
      return 2;
    }
  }

  // Done before benchScenes() starts the engine, so the setting holds for all measured frames.
  if (o.draw_threads >= 0) eng::draw::setDrawThreads(o.draw_threads);
  std::vector<std::string> first_sprites;
  auto rows = benchScenes(o, &first_sprites);
  nlohmann::json report;
  report["frames_per_scene"] = o.frames;
  report["scenes"] = nlohmann::json::array();

  std::printf("%-20s %9s %9s %8s %8s %8s %8s %8s  %s\n", "scene", "load ms", "switch", "rend p50", "rend p99",
              "upd p50", "upd p99", "RSS MB", "notes");
  int missed = 0;
  double worst_load = 0, worst_switch = 0, worst_render = 0, worst_update = 0;
  for (const auto& r : rows) {
    std::string notes;
    if (!r.loaded) notes = "did not load";
    else if (!r.left_to.empty()) notes = "left for " + r.left_to + " after " + std::to_string(r.frames) + " frames";
    std::printf("%-20s %9.1f %9.1f %8.2f %8.2f %8.3f %8.3f %8.1f  %s\n", r.name.c_str(), r.load_ms,
                r.switch_frame_max_ms, r.render_p50, r.render_p99, r.update_p50, r.update_p99, r.rss_mb, notes.c_str());
    // Rows that did not load take part as well: the time spent waiting for them counts as their
    // load time.
    worst_load = std::max(worst_load, r.load_ms);
    worst_switch = std::max(worst_switch, r.switch_frame_max_ms);
    worst_render = std::max(worst_render, r.render_p99);
    worst_update = std::max(worst_update, r.update_p99);
    report["scenes"].push_back({{"name", r.name}, {"loaded", r.loaded}, {"load_ms", r.load_ms},
                                {"switch_frame_max_ms", r.switch_frame_max_ms}, {"render_ms_p50", r.render_p50},
                                {"render_ms_p99", r.render_p99}, {"update_ms_p50", r.update_p50},
                                {"update_ms_p99", r.update_p99}, {"rss_mb_after_load", r.rss_mb},
                                {"frames", r.frames}, {"left_to", r.left_to}});
  }

  struct Figure {
    std::string name, value, goal;
    bool ok;
  };
  std::vector<Figure> figures;
  // Records a figure twice, as text for the printed table and as a number for the JSON report.
  auto add = [&](std::string name, double value, const std::string& unit, std::string goal, bool ok) {
    figures.push_back({std::move(name), fmt(value, 1) + " " + unit, std::move(goal), ok});
    // The name and goal are read back from the stored entry because the parameters were moved from
    // in the line above.
    report["figures"][figures.back().name] = {{"value", value}, {"unit", unit}, {"goal", figures.back().goal}, {"ok", ok}};
    if (!ok) ++missed;
  };
  add("scene load, worst", worst_load, "ms", "<= " + fmt(kGoalLoadMs, 0) + " ms", worst_load <= kGoalLoadMs);
  add("frame during a switch, worst", worst_switch, "ms", "<= " + fmt(kGoalSwitchFrameMs, 1) + " ms",
      worst_switch <= kGoalSwitchFrameMs);
  add("render p99, worst scene", worst_render, "ms", "<= " + fmt(kGoalRenderP99Ms, 0) + " ms", worst_render <= kGoalRenderP99Ms);
  add("update p99, worst scene", worst_update, "ms", "<= " + fmt(kGoalUpdateP99Ms, 1) + " ms", worst_update <= kGoalUpdateP99Ms);

  if (o.game) {
    double floor = floorMs(first_sprites);
    std::vector<double> starts;
    fs::path data = eng::testing::HeadlessGame::makeTempDir("fb-bench");
    for (int i = 0; i < o.runs; ++i) {
      // Each run gets a data folder of its own, so no start profits from what an earlier one
      // saved.
      auto r = runGame(o.game_binary, {"--headless", "--stats", "--frames", "120", "--host-ads=off", "--data-dir",
                                       (data / ("start" + std::to_string(i))).string()});
      // A missing figure reads as 0 and is left out, so the count in the label below tells how
      // many runs gave a result.
      if (r.figures["start_to_first_scene_frame_ms"] > 0) starts.push_back(r.figures["start_to_first_scene_frame_ms"]);
    }
    double start = median(starts);
    // Both limits must hold: with a floor of 100 ms the start may take 200 ms, with a floor of 180
    // ms the fixed 300 ms decides. Without a single result the median is 0, so the empty list is
    // checked first.
    add("start to first scene frame (median of " + std::to_string(starts.size()) + ")", start, "ms",
        "<= " + fmt(kGoalStartMs, 0) + " ms and <= 2 x floor (" + fmt(floor, 1) + " ms)",
        !starts.empty() && start <= kGoalStartMs && start <= kGoalStartFloorFactor * floor);
    // Written for reference without an "ok" entry, as the floor has no goal of its own.
    report["figures"]["start floor"] = {{"value", floor}, {"unit", "ms"}};

    const std::vector<std::pair<std::string, std::string>> stories = {
        {"story 0", "0"}, {"story 1", "1"}, {"story 2", "2"}, {"story 3", "3"}, {"circus", "circus"}};
    for (const auto& [label, arg] : stories) {
      auto r = runGame(o.game_binary, {"--headless", "--autoplay", "--story", arg, "--stats", "--host-ads=off",
                                       "--data-dir", (data / ("story-" + arg)).string()});
      double game_s = r.figures.count("game_seconds") ? r.figures["game_seconds"] : 0;
      double wall_s = r.figures.count("wall_seconds") ? r.figures["wall_seconds"] : 0;
      // Seconds of play per second of real time: 600 s played in 4 s is 150 x. Without a wall time
      // the speed is 0, which misses the goal instead of dividing by zero.
      double speed = wall_s > 0 ? game_s / wall_s : 0;
      // A run that failed carries its exit code in both labels and misses both goals, however
      // little memory it used before it stopped.
      std::string tail = r.ok ? "" : " (exit " + std::to_string(r.exit_code) + ")";
      add("peak memory, " + label + " autoplay" + tail, r.peak_mb, "MB", "<= " + fmt(kGoalPeakMb, 0) + " MB",
          r.ok && r.peak_mb <= kGoalPeakMb);
      add("autoplay speed, " + label + " (" + fmt(game_s, 0) + " s of play)" + tail, speed, "x real time",
          ">= " + fmt(kGoalAutoplaySpeed, 0) + " x", r.ok && speed >= kGoalAutoplaySpeed);
    }
    std::error_code ec;
    // The form with an error code doesn't throw, so a folder that can't be removed does not cost
    // the report.
    fs::remove_all(data, ec);
  }

  // What ships: the generated assets and the asset sources the game reads at run time.
  const fs::path generated(FB_GENERATED_ASSETS), sources(FB_SOURCE_ASSETS);
  // Five folders are added, generated and source, and the byte total is turned into MB once at the
  // end.
  double assets_mb = static_cast<double>(folderBytes(generated / "resources") + folderBytes(generated / "fonts") +
                                         folderBytes(generated / "scenes") + folderBytes(sources / "resources") +
                                         folderBytes(sources / "scenes")) /
                     (1024.0 * 1024.0);
  add("shipped assets, six languages", assets_mb, "MB", "<= " + fmt(kGoalAssetsMb, 0) + " MB", assets_mb <= kGoalAssetsMb);

  std::printf("\n%-62s %-22s %-40s\n", "figure", "measured", "goal");
  for (const auto& f : figures)
    std::printf("%-62s %-22s %-40s %s\n", f.name.c_str(), f.value.c_str(), f.goal.c_str(), verdict(f.ok));

  // An empty path given with --json or --svg switches that output off.
  if (!o.json.empty()) {
    std::ofstream out(o.json);
    // The JSON objects sort their keys, so the figures there are in alphabetical order, while the
    // printed table keeps the order in which they were added.
    out << report.dump(2) << "\n";
  }
  if (!o.svg.empty()) writeSvg(o.svg, rows);
  std::printf("\nwrote %s and %s\n", o.json.string().c_str(), o.svg.string().c_str());
  // A scene of the build that does not load fails the run; missed goals are only reported.
  bool all_loaded = !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const SceneRow& r) { return r.loaded; });
  // An empty result also returns 1, for instance when --only names no scene of the build list.
  return all_loaded ? 0 : 1;
}
