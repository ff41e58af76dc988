/*
 * Turns the argument list into an EngineConfig plus a help flag or an error text, and builds the
 * help text. parse walks the arguments once, left to right, and stops at the first bad one; the
 * check that involves two options runs after the loop. Options added by other parts of the game
 * sit in one shared list, which parse consults after its own options and usage prints below them.
 * They have to be registered before parse runs, or they count as unknown.
 */
#include "engine/core/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include "BuildPaths.h"

namespace eng {

namespace {

// Converts the whole text or nothing: from_chars stops at the first character it can't use, so
// "12a" leaves ptr short of end and gives nullopt. Empty text, a leading space or plus sign and a
// value too large for T fail too, as does "-1" for an unsigned T.
template <class T>
std::optional<T> number(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Built on first use, since FB_COMMAND_LINE_OPTION registers from static initialisers, whose order
// across source files is not fixed.
std::vector<CommandLine::ExtraOption>& extraOptions() {
  static std::vector<CommandLine::ExtraOption> options;
  return options;
}

// The pointer leads into the vector, so a later registration may invalidate it. Of two options
// with one name, the first registered wins.
const CommandLine::ExtraOption* findExtra(const std::string& name) {
  for (auto& o : extraOptions())
    if (o.name == name) return &o;
  return nullptr;
}

}  // namespace

bool CommandLine::registerOption(ExtraOption option) {
  extraOptions().push_back(std::move(option));
  return true;
}

std::string CommandLine::usage() {
  std::string extra;
  for (auto& o : extraOptions()) {
    std::string head = "  " + o.name + " " + o.value_name;
    // Pads to the 24-column width of the built-in list: "  --ads MODES" has 13 characters and gets
    // 11 spaces. A longer head still gets one space before the help text.
    head.resize(std::max<std::size_t>(head.size() + 1, 24), ' ');
    extra += head + o.help + "\n";
  }
  return R"(Usage: fourbirthdays [options]

Without options the game opens a window and starts at "InitScene".

  --headless            no window and no audio device; fixed 1/60 s steps as fast as possible
  --scene NAME          after the start-up routines, go to scene NAME instead of the first scene
  --seconds S           stop after S seconds of game time (exit 0)
  --frames N            stop after N frames (exit 0)
  --until-scene NAME    exit 0 as soon as a switch to NAME is requested or NAME is active;
                        exit 3 if the time limit comes first
  --autoplay[=MODE]     the scripted child plays (MODE: normal, impatient, monkey)
  --story N             the story (0-3) the scripted child picks, or "circus" for the circus
  --screenshot FILE     write a PNG of the last frame
  --storyboard DIR      write a PNG each time a scene becomes active, and DIR/index.html; without
                        --autoplay and --scene, open every scene of the build list in turn, picture
                        each once it has shown itself, and exit
  --trace FILE          write one JSON object per line for every traced event
  --bench               print frame, load and memory figures at exit
  --stats               the same figures, without drawing every headless frame
  --size WxH            window or off-screen size (default 1280x720)
  --audio-out FILE      headless: write the audio mix to a WAV file
  --data-dir DIR        folder for preferences and caches (default: the per-user data folder)
  --assets DIR          an extra asset folder searched before the built-in ones
  --seed N              seed of the random source (default 1)
  --host-ads=POLICY     what the publisher host's desktop stand-in shows: off, capped (default:
                        a child-directed publisher's frequency cap) or all (every request)
  --help                this text
)" + extra + R"(
Exit codes: 0 done, 2 bad options, 3 time limit before --until-scene, 4 a scene outlived the
scripted child's budget (or no scene showed itself for 30 s in a storyboard tour), 5 a transition
still running at the end of a monkey run, 6 a scene failed to load (whatever --until-scene saw),
1 the engine could not start.
)";
}

CommandLine CommandLine::parse(const std::vector<std::string>& args) {
  CommandLine cl;
  EngineConfig& c = cl.config;
  std::vector<std::filesystem::path> extra_assets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inline_value;
    // Splits at the first '=' only, so "--trace=a=b" keeps "a=b" as its value.
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    // Prefers the text after '='; otherwise takes the next argument, whatever it looks like, and
    // advances i so the loop doesn't read it again. Call it once per option, as a second call
    // could swallow another argument.
    auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    auto fail = [&](const std::string& why) {
      cl.error = why;
      return cl;
    };
    if (arg == "--help" || arg == "-h") {
      cl.help = true;
    } else if (arg == "--headless") {
      c.headless = true;
    } else if (arg == "--bench") {
      c.bench = true;
    } else if (arg == "--stats") {
      c.stats = true;
    } else if (arg == "--autoplay") {
      // The mode comes only from "--autoplay=MODE"; value() isn't used, so in "--autoplay --bench"
      // the second word remains an option of its own.
      c.autoplay = inline_value ? *inline_value : "normal";
      if (c.autoplay != "normal" && c.autoplay != "impatient" && c.autoplay != "monkey")
        return fail("--autoplay: unknown mode \"" + c.autoplay + "\" (normal, impatient or monkey)");
    } else if (arg == "--scene" || arg == "--until-scene" || arg == "--screenshot" || arg == "--storyboard" ||
               arg == "--trace" || arg == "--data-dir" || arg == "--audio-out" || arg == "--assets") {
      auto v = value();
      if (!v || v->empty()) return fail(arg + " needs a value");
      if (arg == "--scene") c.start_scene = *v;
      else if (arg == "--until-scene") c.until_scene = *v;
      else if (arg == "--screenshot") c.screenshot = *v;
      else if (arg == "--storyboard") c.storyboard = *v;
      else if (arg == "--trace") c.trace = *v;
      else if (arg == "--data-dir") c.data_dir = *v;
      else if (arg == "--audio-out") c.audio_out = *v;
      else extra_assets.emplace_back(*v);
    } else if (arg == "--host-ads") {
      auto v = value();
      if (!v || (*v != "off" && *v != "capped" && *v != "all"))
        return fail("--host-ads needs off, capped or all");
      c.host_ads = *v;
    } else if (arg == "--seconds") {
      auto v = value();
      auto n = v ? number<double>(*v) : std::nullopt;
      if (!n || *n < 0) return fail("--seconds needs a number of seconds >= 0");
      c.max_seconds = *n;
    } else if (arg == "--frames") {
      auto v = value();
      auto n = v ? number<std::int64_t>(*v) : std::nullopt;
      if (!n || *n < 0) return fail("--frames needs a whole number >= 0");
      c.max_frames = *n;
    } else if (arg == "--story") {
      auto v = value();
      auto n = v ? number<int>(*v) : std::nullopt;
      // Tested before the range check, because "circus" is no number and leaves n empty.
      if (v && *v == "circus") n = EngineConfig::kCircusStory;
      else if (!n || *n < 0 || *n > 3) return fail("--story needs a story number 0-3 or \"circus\"");
      c.story = *n;
    } else if (arg == "--seed") {
      auto v = value();
      auto n = v ? number<std::uint64_t>(*v) : std::nullopt;
      if (!n) return fail("--seed needs a whole number");
      c.seed = *n;
    } else if (arg == "--size") {
      auto v = value();
      // For "1280x720" x is 4, giving "1280" and "720". Without an 'x' both sizes stay empty and
      // the test below fails; "800x600x2" fails as well, because "600x2" is not wholly a number.
      auto x = v ? v->find('x') : std::string::npos;
      auto w = x != std::string::npos ? number<int>(v->substr(0, x)) : std::nullopt;
      auto h = x != std::string::npos ? number<int>(v->substr(x + 1)) : std::nullopt;
      if (!w || !h || *w < 16 || *h < 16 || *w > 8192 || *h > 8192) return fail("--size needs WxH, e.g. 1280x720");
      c.width = *w;
      c.height = *h;
    } else if (const ExtraOption* extra = findExtra(arg)) {
      auto v = value();
      if (!v || v->empty()) return fail(arg + " needs a value");
      if (extra->check)
        if (std::string why = extra->check(*v); !why.empty()) return fail(why);
      c.options[arg] = *v;
    } else {
      return fail("unknown option \"" + args[i] + "\" (see --help)");
    }
  }
  // Waits until the loop is over so that --story may come before or after --autoplay.
  if (c.story >= 0 && c.autoplay.empty()) {
    cl.error = "--story is for the scripted child: add --autoplay";
    return cl;
  }
  // The two build folders go last, behind the given ones in command-line order. Without --assets,
  // asset_roots keeps what EngineConfig set.
  if (!extra_assets.empty()) {
    extra_assets.emplace_back(FB_GENERATED_ASSETS);
    extra_assets.emplace_back(FB_SOURCE_ASSETS);
    c.asset_roots = extra_assets;
  }
  return cl;
}

}  // namespace eng
