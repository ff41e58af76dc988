/*
 * Finds the fonts to draw text with and keeps opened ones in a cache. The first request for a
 * chain loads the default list from a fallback.json, or from known system paths if there is none
 * usable; a named font is put in front of that list. Fonts::open() then turns a face, size and
 * weight into a TTF_Font. Everything lives in one shared FontState, which reset() empties so that
 * the next request loads again.
 */
#include "engine/text/Fonts.h"

#include <filesystem>
#include <fstream>
#include <list>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "BuildPaths.h"

namespace eng::text {

namespace fs = std::filesystem;

namespace {

struct OpenFont {
  std::string key;
  TTF_Font* font;
};

// The destructor body runs before the members go, so the file bytes are still there while the
// fonts are closed.
struct FontState {
  bool loaded = false;
  std::string folder;  // forced folder (tests), or ""
  std::string fonts_dir;
  std::vector<FontFace> chain;
  std::map<std::string, std::vector<FontFace>, std::less<>> named;  // extra chains by file name
  // Open fonts read straight from these buffers, so an entry must outlive each font opened from
  // it.
  std::map<std::string, std::shared_ptr<std::vector<char>>> files;  // font bytes by path
  std::list<OpenFont> open;                                           // most recently used first
  ~FontState() {
    // Fonts opened outside an engine session (tools, tests) are closed at exit.
    if (TTF_WasInit())
      for (auto& f : open) TTF_CloseFont(f.font);
  }
};
FontState& S() {
  static FontState s;
  return s;
}

constexpr std::size_t kMaxOpenFonts = 64;

// Changes the shared state only on success; on false the caller can try another folder.
bool readChain(const fs::path& dir) {
  fs::path file = dir / "fallback.json";
  std::ifstream in(file);
  if (!in) return false;
  // With exceptions off, broken JSON gives a discarded value, which fails the is_object() test
  // below.
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object() || !json.contains("chain") || !json["chain"].is_array()) {
    log::error("Fonts: " + file.string() + " has no \"chain\" list");
    return false;
  }
  std::vector<FontFace> chain;
  for (auto& e : json["chain"]) {
    if (!e.is_object() || !e.contains("file") || !e["file"].is_string()) continue;
    FontFace f;
    f.name = e.value("name", std::string());
    f.file = (dir / e["file"].get<std::string>()).string();
    if (e.contains("bold") && e["bold"].is_string()) f.bold_file = (dir / e["bold"].get<std::string>()).string();
    if (e.contains("index") && e["index"].is_number_integer()) f.index = e["index"].get<int>();
    std::error_code ec;
    if (!fs::is_regular_file(f.file, ec)) {
      log::error("Fonts: " + f.file + " listed in " + file.string() + " is missing");
      continue;
    }
    // A missing bold file does not cost the face its place: with the name cleared, open() uses the
    // regular file and a synthetic bold.
    if (!f.bold_file.empty() && !fs::is_regular_file(f.bold_file, ec)) f.bold_file.clear();
    chain.push_back(std::move(f));
  }
  if (chain.empty()) {
    log::error("Fonts: " + file.string() + " lists no usable font");
    return false;
  }
  S().chain = std::move(chain);
  S().fonts_dir = dir.string();
  return true;
}

// Takes whichever of these fonts are installed, in this order. It leaves fonts_dir empty, so
// chain() finds no file for a named font and uses the default list.
void systemChain() {
  struct Candidate {
    const char* name;
    const char* regular;
    const char* bold;
  };
  static const Candidate candidates[] = {
      {"Noto Sans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
       "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"},
      {"Noto Sans Hebrew", "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
       "/usr/share/fonts/truetype/noto/NotoSansHebrew-Bold.ttf"},
      {"Noto Sans Arabic", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
       "/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf"},
      {"Noto Sans Devanagari", "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
       "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf"},
      {"Noto Sans Thai", "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
       "/usr/share/fonts/truetype/noto/NotoSansThai-Bold.ttf"},
      {"WenQuanYi Micro Hei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", ""},
      {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
       "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
  };
  std::string used;
  for (auto& c : candidates) {
    std::error_code ec;
    if (!fs::is_regular_file(c.regular, ec)) continue;
    FontFace f{c.name, c.regular, fs::is_regular_file(c.bold, ec) ? c.bold : "", 0};
    S().chain.push_back(f);
    used += (used.empty() ? "" : ", ") + std::string(c.regular);
  }
  if (S().chain.empty()) log::error("Fonts: no fonts found: no fallback.json and no system fonts; text is not drawn");
  else log::info("Fonts: no fonts/fallback.json in the asset folders; using the system fonts " + used);
}

void ensureLoaded() {
  auto& s = S();
  if (s.loaded) return;
  // Set before the search, so a failed one is not repeated for each text; only reset() allows
  // another try.
  s.loaded = true;
  if (!s.folder.empty()) {
    // If the forced folder fails, the system fonts are next; the asset roots are not searched.
    if (readChain(s.folder)) return;
  } else {
    std::vector<fs::path> roots;
    if (Engine::running() && !Engine::config().asset_roots.empty())
      roots = Engine::config().asset_roots;
    else
      roots = {FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
    // The first root with a usable list wins; lists from several roots are not merged.
    for (auto& r : roots)
      if (readChain(r / "fonts")) return;
  }
  systemChain();
}

// Reads each file once, so its sizes and faces share one buffer. Returns null if the file cannot
// be opened, and does not remember that failure.
std::shared_ptr<std::vector<char>> fileBytes(const std::string& path) {
  auto& files = S().files;
  if (auto it = files.find(path); it != files.end()) return it->second;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_shared<std::vector<char>>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  files[path] = bytes;
  return bytes;
}

bool isDefaultName(std::string_view n) {
  return n.empty() || n == "Arial.ttf" || n == "Arial" || n == "LegacyRuntime.ttf";
}
}  // namespace

const std::vector<FontFace>& Fonts::defaultChain() {
  ensureLoaded();
  return S().chain;
}

// The returned pointers lead into the shared state and hold until reset(). Looking up further
// names does not move them, since map nodes stay in place.
std::vector<const FontFace*> Fonts::chain(std::string_view font_name) {
  ensureLoaded();
  auto& s = S();
  std::vector<const FontFace*> out;
  if (!isDefaultName(font_name)) {
    auto it = s.named.find(font_name);
    if (it == s.named.end()) {
      std::vector<FontFace> extra;
      fs::path p = fs::path(s.fonts_dir) / std::string(font_name);
      std::error_code ec;
      if (!s.fonts_dir.empty() && fs::is_regular_file(p, ec)) {
        extra.push_back({std::string(font_name), p.string(), "", 0});
      } else {
        log::warning("Fonts: no font \"" + std::string(font_name) + "\"; using the default font");
      }
      // An unknown name is stored with an empty list, so its warning appears once and not at each
      // lookup.
      it = s.named.emplace(std::string(font_name), std::move(extra)).first;
    }
    for (auto& f : it->second) out.push_back(&f);
  }
  // The default faces follow even when a named font was found, as a fallback behind it.
  for (auto& f : s.chain) out.push_back(&f);
  return out;
}

// The cache owns the returned font: callers must not close it, and it may be closed by a later
// open() or by reset().
TTF_Font* Fonts::open(const FontFace& face, int pixel_size, bool bold) {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    log::error(std::string("Fonts: cannot start the font library: ") + TTF_GetError());
    return nullptr;
  }
  pixel_size = std::clamp(pixel_size, 1, 1000);
  bool real_bold = bold && !face.bold_file.empty();
  const std::string& path = real_bold ? face.bold_file : face.file;
  // The "b" is needed because a synthetic bold shares its path with the regular face. Index 0 of
  // x.ttf at size 24 gives "x.ttf#0@24", or "x.ttf#0@24b" for that bold.
  std::string key = path + "#" + std::to_string(face.index) + "@" + std::to_string(pixel_size) + (bold ? "b" : "");
  auto& open = S().open;
  for (auto it = open.begin(); it != open.end(); ++it) {
    if (it->key == key) {
      // Moving a hit to the front keeps the list in order of use, which the eviction below relies
      // on.
      if (it != open.begin()) open.splice(open.begin(), open, it);
      return open.front().font;
    }
  }
  auto bytes = fileBytes(path);
  if (!bytes) {
    log::error("Fonts: cannot read " + path);
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  // The 1 hands the stream to the library, which frees it even if opening fails; the bytes remain
  // owned by the file cache.
  TTF_Font* font = TTF_OpenFontIndexRW(rw, 1, pixel_size, face.index);
  if (!font) {
    log::error("Fonts: cannot open " + path + ": " + TTF_GetError());
    return nullptr;
  }
  if (bold && !real_bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  open.push_front({key, font});
  // The new font is at the front, so the one closed is the least recently used. Its file bytes
  // stay cached, and opening it again needs no disk read.
  while (open.size() > kMaxOpenFonts) {
    TTF_CloseFont(open.back().font);
    open.pop_back();
  }
  return font;
}

bool Fonts::available() { return !defaultChain().empty(); }

void Fonts::reset() {
  auto& s = S();
  // Fonts must be closed before the buffers they read from are cleared. The forced folder is left
  // as it is and applies to the next load.
  for (auto& f : s.open) TTF_CloseFont(f.font);
  s.open.clear();
  s.files.clear();
  s.chain.clear();
  s.named.clear();
  s.fonts_dir.clear();
  s.loaded = false;
}

// Takes effect at the next request for a chain. An empty string goes back to searching the asset
// roots.
void Fonts::setFolder(const std::string& folder) {
  reset();
  S().folder = folder;
}

}  // namespace eng::text
