#pragma once
// The `fourbirthdays` command line.

#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace eng {

struct CommandLine {
  EngineConfig config;
  bool help = false;
  std::string error;  // non-empty: bad options (exit code 2)

  static CommandLine parse(const std::vector<std::string>& args);
  static std::string usage();
};

}  // namespace eng
