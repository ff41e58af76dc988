/*
 * Checks that the assets which scenes, templates and code refer to by name can be found, and
 * gathers every mismatch as a list of problems rather than stopping at the first. The four passes
 * share one context, which carries the options, the growing problem list and the trigger names.
 * Scene and template JSON goes through the same recursive walk, while C++ sources are scanned as
 * plain text for string literals. The template pass must run before the code pass, because it
 * collects the trigger names that the code's literals are compared with.
 */
#include "game/check/AssetChecker.h"

#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "BuildPaths.h"

namespace game::check {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A file that cannot be opened reads as an empty string. The JSON passes rely on this: empty text
// fails to parse, so a missing file ends up as a reported problem and not as an exception.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Context {
  // Held by reference, so the options must outlive the context.
  const CheckOptions& options;
  std::vector<Problem> problems;
  std::set<std::string> controller_triggers;  // every trigger any controller asset declares
  void add(std::string file, std::string what) { problems.push_back({std::move(file), std::move(what)}); }
};

// The folder and name are joined as they are, so the folder must end with a slash.
bool clipExists(const std::string& folder, const std::string& name) {
  return eng::Resources::find(folder + name, {".ogg", ".wav"}).has_value();
}

// A clip a scene or the code plays: an effect in "Sounds/NonLanguage/", or a voice line in every
// shipped language.
void checkClip(Context& ctx, const std::string& file, const std::string& where, const std::string& name) {
  // An empty field means no clip is set, and names that begin with "||" are not looked up at all.
  if (name.empty() || name.rfind("||", 0) == 0) return;
  if (clipExists("Sounds/NonLanguage/", name)) return;
  std::vector<std::string> missing;
  for (auto& lang : ctx.options.languages)
    if (!clipExists("Sounds/MultiLanguage/" + lang + "/", name)) missing.push_back(lang);
  // A clip found nowhere gives one problem instead of one per language. With six languages, a clip
  // missing in two gives two lines, and one missing in all six gives a single line.
  if (missing.size() == ctx.options.languages.size()) {
    ctx.add(file, where + "clip \"" + name + "\" is missing from Sounds/NonLanguage/ and from every language");
  } else {
    for (auto& lang : missing) ctx.add(file, where + "voice clip \"" + name + "\" is missing in " + lang);
  }
}

// Walks a scene or template JSON tree: sprite paths, clip paths and clip-name fields.
void walkValues(Context& ctx, const std::string& file, const json& node, const std::string& object) {
  if (node.is_object()) {
    // The nearest enclosing "name" labels the problems, so a nested part without a name of its own
    // is reported under its owner.
    std::string here = object;
    if (node.contains("name") && node["name"].is_string()) here = node["name"].get<std::string>();
    for (auto& [key, value] : node.items()) {
      if (value.is_string()) {
        std::string s = value.get<std::string>();
        if (s.rfind("Sprites/", 0) == 0 && !eng::Resources::find(s, {".png"}))
          ctx.add(file, here + ": sprite \"" + s + "\" is missing");
        if (s.rfind("Sounds/", 0) == 0 && !eng::Resources::find(s, {".ogg", ".wav"}))
          ctx.add(file, here + ": clip \"" + s + "\" is missing");
        // These fields hold bare clip names without a folder, so the "Sounds/" prefix test above
        // does not catch them.
        if (key == "clip_name" || key == "sound" || key == "voice") checkClip(ctx, file, here + ": ", s);
        if (key == "controller" && !eng::Resources::find(s, {".json"}))
          ctx.add(file, here + ": animation controller \"" + s + "\" is missing");
      } else if (value.is_array() && key == "clips" && node.value("type", "") == "ClipPlayer") {
        // A ClipPlayer's clips are animation clips, not sounds.
        for (auto& v : value)
          if (v.is_string() && !eng::Resources::find(v.get<std::string>(), {".json"}))
            ctx.add(file, here + ": animation clip \"" + v.get<std::string>() + "\" is missing");
      } else if (value.is_array() && (key.ends_with("_sounds") || key.ends_with("_clips") || key == "clips")) {
        for (auto& v : value)
          if (v.is_string()) checkClip(ctx, file, here + ": ", v.get<std::string>());
      } else {
        // Recursion ends by itself at numbers, booleans and nulls, which are neither objects nor
        // arrays.
        walkValues(ctx, file, value, here);
      }
    }
  } else if (node.is_array()) {
    for (auto& v : node) walkValues(ctx, file, v, object);
  }
}

void checkScenes(Context& ctx) {
  fs::path build = ctx.options.scenes_dir / "build.json";
  // With exceptions turned off, bad JSON comes back as a discarded value. That is not an object,
  // so the shape test below covers a missing file, a syntax error and a wrong layout alike.
  auto list = json::parse(readFile(build), nullptr, false);
  if (!list.is_object() || !list.contains("scenes") || !list["scenes"].is_array()) {
    ctx.add(build.filename().string(), "the build list is not {\"scenes\": [...]}");
    return;
  }
  for (auto& entry : list["scenes"]) {
    if (!entry.is_string()) continue;
    std::string name = entry.get<std::string>();
    fs::path file = ctx.options.scenes_dir / (name + ".json");
    std::string label = file.filename().string();
    if (!fs::exists(file)) {
      ctx.add(label, "the scene of the build list has no file");
      continue;
    }
    auto parsed = json::parse(readFile(file), nullptr, false);
    if (parsed.is_discarded()) {
      ctx.add(label, "the scene file is not valid JSON");
      continue;
    }
    auto scene = eng::SceneFileLoader::buildSceneFromJson(name, parsed, label);
    // Drops the text up to the first ": ", since the label already names the file. "x.json: no
    // mesh" has it at 6, so the text from 8 on, "no mesh", is kept; a problem without ": " is kept
    // whole.
    for (auto& p : scene->problems()) ctx.add(label, p.substr(p.find(": ") == std::string::npos ? 0 : p.find(": ") + 2));
    walkValues(ctx, label, parsed, "");
  }
}

void checkTemplates(Context& ctx) {
  for (auto& root : ctx.options.resource_roots) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) continue;
    for (auto& e : fs::recursive_directory_iterator(root, ec)) {
      if (!e.is_regular_file() || e.path().extension() != ".json") continue;
      std::string rel = fs::relative(e.path(), root).string();
      // JSON under these folders is neither walked nor searched for parameters.
      if (rel.rfind("Sprites/", 0) == 0 || rel.rfind("LanguageText/", 0) == 0 || rel.rfind("Sounds/", 0) == 0) continue;
      auto parsed = json::parse(readFile(e.path()), nullptr, false);
      if (parsed.is_discarded()) {
        ctx.add(rel, "not valid JSON");
        continue;
      }
      // Animation controllers declare their parameters; remember the triggers.
      if (parsed.is_object() && parsed.contains("parameters") && parsed["parameters"].is_array()) {
        // A parameter may be an object or a plain string: {"name": "Open"} and "Open" both add
        // Open. The parameter's type is not looked at.
        for (auto& p : parsed["parameters"])
          if (p.is_object() && p.contains("name") && p["name"].is_string()) ctx.controller_triggers.insert(p["name"].get<std::string>());
          else if (p.is_string()) ctx.controller_triggers.insert(p.get<std::string>());
      }
      walkValues(ctx, rel, parsed, "");
    }
  }
}

void checkVoiceScripts(Context& ctx) {
  std::map<std::string, std::set<std::string>> keys;
  for (auto& lang : ctx.options.languages) {
    fs::path file = ctx.options.voice_dir / (lang + ".json");
    std::string label = "voice/" + lang + ".json";
    auto parsed = json::parse(readFile(file), nullptr, false);
    if (!parsed.is_object()) {
      ctx.add(label, "the voice script is missing or not a JSON object");
      // The language gets no entry in keys, so it yields this one problem and not a further one
      // for each clip the other languages have.
      continue;
    }
    for (auto& [clip, line] : parsed.items()) {
      keys[lang].insert(clip);
      // A line that is not an object counts as having no text, and so does one of blanks alone.
      std::string text = line.is_object() ? line.value("text", std::string()) : std::string();
      if (text.find_first_not_of(" \t\r\n") == std::string::npos) ctx.add(label, "voice line \"" + clip + "\" has no text");
    }
  }
  // Languages are compared with the union of all clips, not with a leading language. If English
  // has a and b and French has a and c, English lacks c and French lacks b.
  std::set<std::string> all;
  for (auto& [lang, set] : keys) all.insert(set.begin(), set.end());
  for (auto& [lang, set] : keys)
    for (auto& clip : all)
      if (!set.count(clip)) ctx.add("voice/" + lang + ".json", "voice line \"" + clip + "\" is missing");
}

// The string literals passed first to calls of these names: `PlaySound("hp-3"` gives hp-3.
std::vector<std::string> literalArguments(const std::string& text, std::initializer_list<std::string_view> calls) {
  std::vector<std::string> out;
  for (std::string_view call : calls) {
    std::size_t at = 0;
    while ((at = text.find(call, at)) != std::string::npos) {
      std::size_t i = at + call.size();
      // Moves past the name before any test, so each continue below still makes progress.
      at = i;
      // Only the whole name: "xPlaySound(" is not "PlaySound(".
      std::size_t before = i - call.size();
      if (before > 0 && (std::isalnum(static_cast<unsigned char>(text[before - 1])) || text[before - 1] == '_')) continue;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      // Also rejects longer names: in "PlaySoundLater(" the next character is not a bracket.
      if (i >= text.size() || text[i] != '(') continue;
      ++i;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      // Calls whose first argument is a variable or an expression without a leading quote are
      // passed over.
      if (i >= text.size() || text[i] != '"' || (i > 0 && text[i - 1] == '\'')) continue;
      std::size_t close = text.find('"', i + 1);
      // No quote is left in the text, so no later call of this name can have a literal either; the
      // next name starts again from the top.
      if (close == std::string::npos) break;
      // In PlaySound("hp-3" the quotes are at 10 and 15, so 4 characters from 11 are taken.
      out.push_back(text.substr(i + 1, close - i - 1));
    }
  }
  return out;
}

// Literal clip names and triggers in the code.
void checkCode(Context& ctx) {
  for (auto& dir : ctx.options.code_dirs) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    for (auto& e : fs::recursive_directory_iterator(dir, ec)) {
      if (!e.is_regular_file()) continue;
      auto ext = e.path().extension();
      std::string name = e.path().filename().string();
      if ((ext != ".cpp" && ext != ".h") || name.find("_test") != std::string::npos) continue;
      if (name.rfind("AssetChecker", 0) == 0) continue;  // its own code names the calls it looks for
      std::string text = readFile(e.path());
      // Relative to the parent, so the label keeps the directory's own name, as in
      // "game/check/...".
      std::string label = fs::relative(e.path(), dir.parent_path()).string();
      for (auto& clip : literalArguments(text, {"PlaySound", "PlayMusic", "GetSoundByName", "Say", "Effect"}))
        checkClip(ctx, label, "", clip);
      // Without any collected names, each literal trigger in the code would be reported, so the
      // comparison is left out.
      if (!ctx.controller_triggers.empty())
        for (auto& t : literalArguments(text, {"setTrigger", "trigger"}))
          if (!ctx.controller_triggers.count(t))
            ctx.add(label, "trigger \"" + t + "\" is fired but no animation controller has it");
    }
  }
}

}  // namespace

// Problems come in the order of the passes and are not merged, so a missing clip that is played
// twice in one source file appears twice.
std::vector<Problem> checkAssets(const CheckOptions& options) {
  Context ctx{options, {}, {}};
  // The scene loader logs each problem as an error too; the checker's report is the summary.
  checkScenes(ctx);
  checkTemplates(ctx);
  checkVoiceScripts(ctx);
  checkCode(ctx);
  return ctx.problems;
}

CheckOptions shippedAssets() {
  CheckOptions o;
  fs::path source = FB_SOURCE_ASSETS;
  o.scenes_dir = source / "scenes";
  // Both roots are walked for templates, and one that is not a directory is skipped.
  o.resource_roots = {fs::path(FB_GENERATED_ASSETS) / "resources", source / "resources"};
  o.voice_dir = source / "voice";
  fs::path repo = source.parent_path();
  for (const char* d : {"game", "framework", "audio", "localization", "circus", "publisher", "ads", "engagement"})
    o.code_dirs.push_back(repo / d);
  // Each name serves both as a folder under Sounds/MultiLanguage/ and as a voice script's file
  // name, so it must match both: French stands for Sounds/MultiLanguage/French/ and French.json.
  o.languages = {"Chinese", "English", "French", "Portuguese", "Russian", "Spanish"};
  return o;
}

}  // namespace game::check
