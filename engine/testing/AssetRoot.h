#pragma once
// A temporary asset root for tests: a fresh folder that the test fills with the few scenes,
// resources and sounds it needs, removed with the object.
//
//   eng::testing::AssetRoot root("fb-timeline-audio");
//   root.buildList({"InitScene", "MainMenu"});                    // scenes/build.json, empty scenes
//   root.tone("resources/Sounds/NonLanguage/pop.wav", 1.0);
//   eng::testing::HeadlessGame game(root.options());
//
// A session that must own its root (a helper that hands out only the options) takes it as
// `Options::asset_root`: the root then lives until the session has shut down.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/testing/HeadlessGame.h"
#include "engine/testing/TempDir.h"

namespace eng::testing {

class AssetRoot {
 public:
  explicit AssetRoot(const std::string& prefix = "fb-assets");

  const std::filesystem::path& path() const { return root_.path(); }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return root_ / relative; }

  // Each writes below the root (making the folders on the way) and returns the file's full path;
  // a file that cannot be written throws, which fails the test that asked for it.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const;
  std::filesystem::path writeJson(const std::filesystem::path& relative, const nlohmann::json& value) const;
  std::filesystem::path copy(const std::filesystem::path& from, const std::filesystem::path& relative) const;
  // A WAV file of a steady tone, 8 kHz mono at a tenth of full scale, that lasts `seconds`.
  std::filesystem::path tone(const std::filesystem::path& relative, double seconds) const;
  // A link to a folder elsewhere (the generated sprites, say), so that the root need not copy it.
  std::filesystem::path link(const std::filesystem::path& folder, const std::filesystem::path& relative) const;

  // scenes/build.json listing `scenes` in build order, with an empty scene file for each, and an
  // empty resources/ folder.
  void buildList(const std::vector<std::string>& scenes) const;
  // A build of the one scene "InitScene" holding `objects`.
  void initScene(const nlohmann::json& objects = nlohmann::json::array()) const;

  // Options for a session on this root alone.
  HeadlessGame::Options options() const;

 private:
  TempDir root_;
};

}  // namespace eng::testing
