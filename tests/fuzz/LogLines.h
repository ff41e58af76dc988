#pragma once
// The warning and error lines logged while it lives, for the tests of bad input.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace fbtest {

struct LogLines {
  LogLines() {
    token = eng::log::addSink([this](eng::LogLevel level, std::string_view text) {
      if (level >= eng::LogLevel::Warning) lines.emplace_back(text);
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
