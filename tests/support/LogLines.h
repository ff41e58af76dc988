#pragma once
// The lines logged while it lives (warnings and errors, unless asked for more), for tests that
// assert on what was reported.
//
//   fbtest::LogLines logged;                       // or logged(eng::LogLevel::Debug): every line
//   ... feed the bad input ...
//   EXPECT_TRUE(logged.has("no clip", "Anim/Missing")) << logged.all();

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace fbtest {

struct LogLines {
  explicit LogLines(eng::LogLevel least = eng::LogLevel::Warning) {
    token = eng::log::addSink([this, least](eng::LogLevel level, std::string_view text) {
      if (level >= least) lines.emplace_back(text);
    });
  }
  ~LogLines() { eng::log::removeSink(token); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
  // A line holding both parts.
  bool has(const std::string& a, const std::string& b = "") const {
    for (auto& l : lines)
      if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
    return false;
  }
  std::string all() const {
    std::string out;
    for (auto& l : lines) out += "  " + l + "\n";
    return out;
  }
  std::vector<std::string> lines;
  int token = 0;
};

}  // namespace fbtest
