#pragma once
// Logging with levels, to standard error and to the trace.

#include <functional>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

std::string_view logLevelName(LogLevel level);

namespace log {

void write(LogLevel level, std::string_view text);
inline void debug(std::string_view text) { write(LogLevel::Debug, text); }
inline void info(std::string_view text) { write(LogLevel::Info, text); }
inline void warning(std::string_view text) { write(LogLevel::Warning, text); }
inline void error(std::string_view text) { write(LogLevel::Error, text); }

// Lines below this level are not printed to standard error (they still reach sinks and the trace).
void setConsoleLevel(LogLevel level);

// Extra receivers of every line, for tests that assert on messages. Returns a token for removeSink.
using Sink = std::function<void(LogLevel, std::string_view)>;
int addSink(Sink sink);
void removeSink(int token);

}  // namespace log
}  // namespace eng
