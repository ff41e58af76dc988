#pragma once
// The `fourbirthdays` command line.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Macros.h"

namespace eng {

struct CommandLine {
  EngineConfig config;
  bool help = false;
  std::string error;  // non-empty: bad options (exit code 2)

  static CommandLine parse(const std::vector<std::string>& args);
  static std::string usage();

  // An option that a part of the game adds (FB_COMMAND_LINE_OPTION). It takes one value, which
  // lands in EngineConfig::options under its name; `check` (if any) returns an error text for a
  // value it refuses.
  struct ExtraOption {
    std::string name, value_name, help;
    std::function<std::string(const std::string& value)> check;
  };
  static bool registerOption(ExtraOption option);
};

}  // namespace eng

//   FB_COMMAND_LINE_OPTION("--ads", "MODES", "what it does", nullptr);
#define FB_COMMAND_LINE_OPTION(Name, ValueName, Help, Check)                   \
  [[maybe_unused]] static const bool FB_CONCAT(fb_command_line_option_, __COUNTER__) = \
      ::eng::CommandLine::registerOption({Name, ValueName, Help, Check})
