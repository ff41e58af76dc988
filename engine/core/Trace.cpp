/*
 * Writes trace events as JSON lines to an optional file and hands the same object to listeners.
 * One State, made on first use, holds the file, the listeners and the writing flag, and its mutex
 * guards them all. With neither a file nor a listener, write returns without doing anything.
 */
#include "engine/core/Trace.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng::trace {
namespace {
struct State {
  // Recursive because write holds the lock while it calls listeners, which may call write or
  // removeListener on the same thread.
  std::recursive_mutex mutex;
  std::unique_ptr<std::ofstream> file;
  int next_token = 1;
  std::vector<std::pair<int, Listener>> listeners;
  bool writing = false;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

bool open(const std::filesystem::path& path) {
  // Opened before the member is replaced, so a failed open leaves the current file in use.
  auto out = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
  if (!*out) {
    log::error("Trace: cannot write " + path.string());
    return false;
  }
  std::lock_guard lock(state().mutex);
  state().file = std::move(out);
  return true;
}

void close() {
  std::lock_guard lock(state().mutex);
  if (state().file) state().file->flush();
  state().file.reset();
}

bool enabled() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return (s.file || !s.listeners.empty()) && !s.writing;
}

void write(std::string_view event, nlohmann::json fields) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if ((!s.file && s.listeners.empty()) || s.writing) return;
  s.writing = true;  // a listener that logs must not recurse into the trace
  nlohmann::json line = nlohmann::json::object();
  line["frame"] = Time::frameCount();
  line["t"] = std::round(Time::time() * 1000.0) / 1000.0;
  line["ev"] = std::string(event);
  if (fields.is_object()) {
    // Copied last, so a field named t replaces the time set above.
    for (auto& [key, value] : fields.items()) line[key] = value;
  }
  if (s.file) *s.file << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  // A copy, so a listener may add or remove listeners while the loop runs.
  auto listeners = s.listeners;
  for (auto& [token, listener] : listeners) listener(line);
  s.writing = false;
}

int addListener(Listener listener) {
  std::lock_guard lock(state().mutex);
  int token = state().next_token++;
  state().listeners.emplace_back(token, std::move(listener));
  return token;
}

void removeListener(int token) {
  std::lock_guard lock(state().mutex);
  std::erase_if(state().listeners, [token](const auto& e) { return e.first == token; });
}

void flush() {
  std::lock_guard lock(state().mutex);
  if (state().file) state().file->flush();
}

}  // namespace eng::trace
