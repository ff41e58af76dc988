// fourbirthdays: the game, in a window or headless (see --help).

#include <cstdio>

#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"

// Returns 0 after printing the help, 2 for a command line that can't be used, 1 when the engine
// fails to start, and otherwise the code of the run. Options are checked before init, so a bad one
// starts nothing.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto cl = eng::CommandLine::parse(args);
  if (cl.help) {
    std::fputs(eng::CommandLine::usage().c_str(), stdout);
    return 0;
  }
  if (!cl.error.empty()) {
    std::fprintf(stderr, "fourbirthdays: %s\n", cl.error.c_str());
    return 2;
  }
  if (!cl.config.autoplay.empty() && !eng::Engine::autoplayAvailable()) {
    std::fprintf(stderr, "fourbirthdays: --autoplay: the scripted child is not part of this build yet\n");
    return 2;
  }
  if (!eng::Engine::init(cl.config)) return 1;
  int code = eng::Engine::run();
  eng::Engine::shutdown();
  return code;
}
