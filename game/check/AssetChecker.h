#pragma once
// The asset checker: reports every problem of the shipped assets at once, each with its file and
// object, so a broken scene, a missing sprite or clip, a dangling reference or an empty voice line
// is found at build time instead of in front of a child.

#include <filesystem>
#include <string>
#include <vector>

namespace game::check {

struct CheckOptions {
  std::filesystem::path scenes_dir;     // scene files and build.json
  std::vector<std::filesystem::path> resource_roots;
  std::filesystem::path voice_dir;      // <Language>.json voice scripts
  std::vector<std::filesystem::path> code_dirs;  // C++ sources whose literal clip names and triggers are checked
  std::vector<std::string> languages;  // the shipped languages; voice clips must exist in each
};

struct Problem {
  std::string file;
  std::string what;
};

// Runs every check; the engine must be running (headless) with the same resource roots.
std::vector<Problem> checkAssets(const CheckOptions& options);

// The game's own shipped assets, as the build lays them out.
CheckOptions shippedAssets();

}  // namespace game::check
