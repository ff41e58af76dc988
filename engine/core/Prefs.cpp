#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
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
  std::uint64_t generation = 0;  // counts the changes of the store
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

void changed() {
  S().dirty = true;
  ++S().generation;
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

// Writes the store's text over the file: a temporary file synced and renamed over it, then the
// folder synced so the rename itself is durable. False (the previous file kept) when it fails.
bool writeFile(const fs::path& file, const std::string& data) {
  fs::path tmp = file;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  std::error_code ec;
  if (ok) fs::rename(tmp, file, ec);
  if (!ok || ec) {
    fs::remove(tmp, ec);
    return false;
  }
  int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// Where frames follow the real clock, saves are written by a thread of their own, one after another
// in the order they were asked for; the frame's thread learns of each one written at its next frame.
class WriteBehind {
 public:
  struct Write {
    fs::path file;
    std::string data;
    std::uint64_t generation;  // of the store it holds
    bool ok = false;
  };
  WriteBehind() : thread_([this] { run(); }) {}
  ~WriteBehind() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();  // what was queued is written first
  }
  void queue(Write w) {
    {
      std::lock_guard lock(mutex_);
      queued_.push_back(std::move(w));
    }
    wake_.notify_all();
  }
  // The writes done since the last call, in their order.
  std::vector<Write> takeDone() {
    std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
  }
  void waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queued_.empty() && !writing_; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queued_.empty(); });
      if (queued_.empty()) return;  // stopping, nothing left
      Write w = std::move(queued_.front());
      queued_.pop_front();
      writing_ = true;
      lock.unlock();
      w.ok = writeFile(w.file, w.data);
      lock.lock();
      writing_ = false;
      done_.push_back(std::move(w));
      idle_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Write> queued_;
  std::vector<Write> done_;
  bool writing_ = false, stop_ = false;
  std::thread thread_;  // last: starts once the rest is made
};
std::unique_ptr<WriteBehind>& writer() {
  static std::unique_ptr<WriteBehind> w;
  return w;
}
}  // namespace

void Prefs::open(const fs::path& path) {
  const fs::path file = path;  // `path` may be our own file()
  finishWrites();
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
  changed();
  trace::write("pref", {{"key", k}, {"value", value}});
}

void Prefs::setFloat(std::string_view key, float value) {
  std::string k(key);
  eraseEverywhere(k);
  S().floats[k] = value;
  changed();
  trace::write("pref", {{"key", k}, {"value", value}});
}

void Prefs::setString(std::string_view key, std::string_view value) {
  std::string k(key);
  eraseEverywhere(k);
  S().strings[k] = std::string(value);
  changed();
  trace::write("pref", {{"key", k}, {"value", std::string(value)}});
}

bool Prefs::hasKey(std::string_view key) {
  std::string k(key);
  return S().ints.contains(k) || S().floats.contains(k) || S().strings.contains(k);
}

void Prefs::deleteKey(std::string_view key) {
  if (!hasKey(key)) return;
  eraseEverywhere(std::string(key));
  changed();
}

void Prefs::deleteAll() {
  S().ints = nlohmann::json::object();
  S().floats = nlohmann::json::object();
  S().strings = nlohmann::json::object();
  changed();
}

bool Prefs::dirty() { return S().dirty; }
int Prefs::saveCount() { return S().saves; }

namespace {
// A completed save is a fact a kill test relies on: every key set before this line is on disk.
void traceSaved() {
  trace::write("prefs_saved", {{"saves", S().saves}});
  trace::flush();
}
}  // namespace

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
  if (auto& behind = writer()) {
    behind->queue({s.file, std::move(data), s.generation});
    s.dirty = false;
    return true;
  }
  if (!writeFile(s.file, data)) {
    log::error("Prefs: saving " + s.file.string() + " failed; the previous file is kept");
    return false;
  }
  s.dirty = false;
  ++s.saves;
  traceSaved();
  return true;
}

void Prefs::setWriteBehind(bool on) {
  if (on == static_cast<bool>(writer())) return;
  if (on) {
    writer() = std::make_unique<WriteBehind>();
    return;
  }
  finishWrites();
  writer().reset();
}

bool Prefs::writeBehind() { return static_cast<bool>(writer()); }

void Prefs::collectWrites() {
  auto& behind = writer();
  if (!behind) return;
  State& s = S();
  for (auto& w : behind->takeDone()) {
    if (w.file != s.file) continue;  // a write of a file opened before
    if (!w.ok) {
      log::error("Prefs: saving " + w.file.string() + " failed; the previous file is kept");
      s.dirty = true;  // the next save writes it again
      continue;
    }
    ++s.saves;
    // Only a file that holds every key set so far is traced as saved: a key set after this write
    // was asked for waits for the next one.
    if (w.generation == s.generation) traceSaved();
  }
}

void Prefs::finishWrites() {
  if (auto& behind = writer()) behind->waitUntilIdle();
  collectWrites();
}

}  // namespace eng
