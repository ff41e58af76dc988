// fourbirthdays-check: checks the shipped assets and prints every problem; exit 1 when there is any.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/check/AssetChecker.h"

int main() {
  eng::log::setConsoleLevel(eng::LogLevel::Warning);
  eng::EngineConfig config;
  config.headless = true;
  config.run_startup_routines = false;
  // A data folder of this run alone (the checker stores nothing worth keeping), removed at the end.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("fourbirthdays-check-" + std::to_string(::getpid()));
  config.data_dir = data;
  auto removeData = [&data] {
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
  };
  if (!eng::Engine::init(config)) {
    removeData();
    return 2;
  }
  // The checker's own report says it all; the loader's error lines would only repeat it.
  eng::log::setConsoleLevel(static_cast<eng::LogLevel>(4));
  auto problems = game::check::checkAssets(game::check::shippedAssets());
  eng::Engine::shutdown();
  removeData();
  for (auto& p : problems) std::printf("%s: %s\n", p.file.c_str(), p.what.c_str());
  std::printf("asset check: %zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
  return problems.empty() ? 0 : 1;
}
