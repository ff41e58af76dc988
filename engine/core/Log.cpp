/*
 * Prints a line to standard error if its level is high enough, then passes it to the sinks and,
 * when tracing is on, to the trace. One mutex guards the level, the token counter and the sink
 * list.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "engine/core/Trace.h"

namespace eng {

std::string_view logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

namespace log {
namespace {
struct State {
  std::mutex mutex;
  LogLevel console_level = LogLevel::Info;
  int next_token = 1;
  std::vector<std::pair<int, Sink>> sinks;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

void write(LogLevel level, std::string_view text) {
  State& s = state();
  std::vector<std::pair<int, Sink>> sinks;
  {
    std::lock_guard lock(s.mutex);
    if (level >= s.console_level) {
      // A string_view need not end in a null, so the length is passed; the level names are
      // literals, which do.
      std::fprintf(stderr, "[%s] %.*s\n", logLevelName(level).data(), static_cast<int>(text.size()), text.data());
    }
    // Sinks run from a copy, outside the lock, so a sink may itself log or add and remove sinks
    // without deadlock.
    sinks = s.sinks;
  }
  for (auto& [token, sink] : sinks) sink(level, text);
  if (trace::enabled()) trace::write("log", {{"level", logLevelName(level)}, {"text", std::string(text)}});
}

void setConsoleLevel(LogLevel level) {
  std::lock_guard lock(state().mutex);
  state().console_level = level;
}

int addSink(Sink sink) {
  std::lock_guard lock(state().mutex);
  int token = state().next_token++;
  state().sinks.emplace_back(token, std::move(sink));
  return token;
}

void removeSink(int token) {
  std::lock_guard lock(state().mutex);
  std::erase_if(state().sinks, [token](const auto& entry) { return entry.first == token; });
}

}  // namespace log
}  // namespace eng
