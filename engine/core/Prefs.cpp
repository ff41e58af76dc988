#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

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

void setAside(const fs::path& file, const std::string& why) {
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  fs::path aside = file;
  aside += ".damaged-" + std::to_string(stamp);
  for (int n = 1; fs::exists(aside); ++n) {
    aside = file;
    aside += ".damaged-" + std::to_string(stamp) + "-" + std::to_string(n);
  }
  std::error_code ec;
  fs::rename(file, aside, ec);
  log::error("Prefs: " + file.string() + " is damaged (" + why + "); kept as " + aside.string() +
             ", starting with empty preferences");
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
  auto section = [&](const char* name, auto check) -> nlohmann::json {
    auto it = json.find(name);
    if (it == json.end() || !it->is_object()) return nlohmann::json::object();
    nlohmann::json out = nlohmann::json::object();
    for (auto& [k, v] : it->items())
      if (check(v)) out[k] = v;
    return out;
  };
  s.ints = section("ints", [](const nlohmann::json& v) { return v.is_number_integer(); });
  s.floats = section("floats", [](const nlohmann::json& v) { return v.is_number(); });
  s.strings = section("strings", [](const nlohmann::json& v) { return v.is_string(); });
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
  return true;
}

}  // namespace eng
