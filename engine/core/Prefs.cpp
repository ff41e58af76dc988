#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/JsonNumber.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"

namespace eng {

namespace fs = std::filesystem;

namespace {
struct State {
  fs::path file;
  nlohmann::json ints = nlohmann::json::object();
  nlohmann::json floats = nlohmann::json::object();
  nlohmann::json strings = nlohmann::json::object();
  bool dirty = false;
  int saves = 0;
  // Set when the file held something this store cannot keep and the copy of it has not been made
  // yet: nothing overwrites the file until the copy exists.
  std::string pending_aside;
};
State& S() {
  static State s;
  return s;
}

void eraseEverywhere(const std::string& key) {
  S().ints.erase(key);
  S().floats.erase(key);
  S().strings.erase(key);
}

fs::path asideName(const fs::path& file) {
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  fs::path aside = file;
  aside += ".damaged-" + std::to_string(stamp);
  for (int n = 1; fs::exists(aside); ++n) {
    aside = file;
    aside += ".damaged-" + std::to_string(stamp) + "-" + std::to_string(n);
  }
  return aside;
}

void setAside(const fs::path& file, const std::string& why) {
  fs::path aside = asideName(file);
  std::error_code ec;
  fs::rename(file, aside, ec);
  log::error("Prefs: " + file.string() + " is damaged (" + why + "); kept as " + aside.string() +
             ", starting with empty preferences");
}

// Copies a partly readable file aside whole; the readable keys stay in the file until the next save.
bool copyAside(const fs::path& file, const std::string& why) {
  fs::path aside = asideName(file);
  std::error_code ec;
  if (!fs::copy_file(file, aside, ec) || ec) {
    log::error("Prefs: " + file.string() + " is partly unreadable (" + why + ") and cannot be copied aside (" +
               ec.message() + "); it is not overwritten");
    return false;
  }
  log::error("Prefs: " + file.string() + " is partly unreadable (" + why + "); the whole file is kept as " +
             aside.string() + ", the readable keys stay");
  return true;
}

// The stored value as this store keeps it, or nothing when it does not fit the section's type.
std::optional<nlohmann::json> storable(const std::string& section, const nlohmann::json& v) {
  if (section == "ints") {
    int i = 0;
    if (!v.is_number() || !readNumber(v, i)) return std::nullopt;
    if (v.is_number_float() && static_cast<double>(i) != v.get<double>()) return std::nullopt;
    return nlohmann::json(i);
  }
  if (section == "floats") {
    float f = 0;
    if (!readNumber(v, f)) return std::nullopt;
    return v.is_number_float() ? nlohmann::json(f) : v;
  }
  if (v.is_string()) return v;
  return std::nullopt;
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

void Prefs::open(const fs::path& path) {
  const fs::path file = path;  // `path` may be our own file()
  State& s = S();
  s = State{};
  s.file = file;
  std::error_code ec;
  // A temporary file left by an interrupted save is never read: the last complete file wins.
  fs::path tmp = file;
  tmp += ".tmp";
  if (fs::exists(tmp, ec)) fs::remove(tmp, ec);
  if (!fs::exists(file, ec)) return;
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  auto json = nlohmann::json::parse(ss.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    in.close();
    setAside(file, "not valid JSON");
    return;
  }
  in.close();
  // Everything that cannot be kept as it is gets a line; then the whole file is copied aside.
  std::vector<std::string> unfit;
  for (auto& [name, value] : json.items())
    if (name != "ints" && name != "floats" && name != "strings") unfit.push_back("unknown section \"" + name + "\"");
  auto section = [&](const char* name) -> nlohmann::json {
    nlohmann::json out = nlohmann::json::object();
    auto it = json.find(name);
    if (it == json.end()) return out;
    if (!it->is_object()) {
      unfit.push_back(std::string("section \"") + name + "\" is not an object");
      return out;
    }
    for (auto& [k, v] : it->items()) {
      if (auto kept = storable(name, v)) out[k] = std::move(*kept);
      else unfit.push_back(std::string(name) + " \"" + k + "\" = " + v.dump().substr(0, 80) + " does not fit");
    }
    return out;
  };
  s.ints = section("ints");
  s.floats = section("floats");
  s.strings = section("strings");
  if (unfit.empty()) return;
  std::string why;
  for (auto& u : unfit) {
    log::error("Prefs: " + file.string() + ": " + u);
    why += (why.empty() ? "" : "; ") + u;
  }
  if (unfit.size() > 3) why = std::to_string(unfit.size()) + " values do not fit";
  if (!copyAside(file, why)) s.pending_aside = why;
}

const fs::path& Prefs::file() { return S().file; }

int Prefs::getInt(std::string_view key, int fallback) {
  auto it = S().ints.find(std::string(key));
  return it == S().ints.end() ? fallback : it->get<int>();
}

float Prefs::getFloat(std::string_view key, float fallback) {
  auto it = S().floats.find(std::string(key));
  return it == S().floats.end() ? fallback : it->get<float>();
}

std::string Prefs::getString(std::string_view key, std::string_view fallback) {
  auto it = S().strings.find(std::string(key));
  return it == S().strings.end() ? std::string(fallback) : it->get<std::string>();
}

void Prefs::setInt(std::string_view key, int value) {
  std::string k(key);
  eraseEverywhere(k);
  S().ints[k] = value;
  S().dirty = true;
  trace::write("pref", {{"key", k}, {"value", value}});
}

void Prefs::setFloat(std::string_view key, float value) {
  std::string k(key);
  eraseEverywhere(k);
  S().floats[k] = value;
  S().dirty = true;
  trace::write("pref", {{"key", k}, {"value", value}});
}

void Prefs::setString(std::string_view key, std::string_view value) {
  std::string k(key);
  eraseEverywhere(k);
  S().strings[k] = std::string(value);
  S().dirty = true;
  trace::write("pref", {{"key", k}, {"value", std::string(value)}});
}

bool Prefs::hasKey(std::string_view key) {
  std::string k(key);
  return S().ints.contains(k) || S().floats.contains(k) || S().strings.contains(k);
}

void Prefs::deleteKey(std::string_view key) {
  if (!hasKey(key)) return;
  eraseEverywhere(std::string(key));
  S().dirty = true;
}

void Prefs::deleteAll() {
  S().ints = nlohmann::json::object();
  S().floats = nlohmann::json::object();
  S().strings = nlohmann::json::object();
  S().dirty = true;
}

bool Prefs::dirty() { return S().dirty; }
int Prefs::saveCount() { return S().saves; }

bool Prefs::save() {
  State& s = S();
  if (!s.dirty) return true;
  if (s.file.empty()) {
    log::error("Prefs: no preferences file is open");
    return false;
  }
  if (!s.pending_aside.empty()) {
    if (!copyAside(s.file, s.pending_aside)) return false;
    s.pending_aside.clear();
  }
  nlohmann::json out = {{"ints", s.ints}, {"floats", s.floats}, {"strings", s.strings}};
  std::string data = out.dump(1);
  fs::path tmp = s.file;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    log::error("Prefs: cannot write " + tmp.string());
    return false;
  }
  bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  std::error_code ec;
  if (ok) fs::rename(tmp, s.file, ec);
  if (!ok || ec) {
    fs::remove(tmp, ec);
    log::error("Prefs: saving " + s.file.string() + " failed; the previous file is kept");
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(s.file.parent_path().empty() ? "." : s.file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  s.dirty = false;
  ++s.saves;
  // A completed save is a fact a kill test relies on: every key set before this line is on disk.
  trace::write("prefs_saved", {{"saves", s.saves}});
  trace::flush();
  return true;
}

}  // namespace eng
