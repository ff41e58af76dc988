// The asset checker on a small broken fixture (each fault reported) and on the shipped assets.

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/testing/HeadlessGame.h"
#include "game/check/AssetChecker.h"
#include "BuildPaths.h"

namespace {

// Gives the fixture's objects a component with a reference, a list of sounds, a controller and a
// sprite.
struct CheckerProbe : eng::Component {
  eng::Handle<eng::GameObject> target;
  std::vector<std::string> bed_creaking_sounds;
  std::string controller;
  std::string sprite;
};

std::filesystem::path fixture() { return std::filesystem::path(FB_TEST_FIXTURES) / "checker"; }

}  // namespace

// Registered so that scene data can name the type; a name the registry lacks is reported as
// unknown, as "Ghost" is below.
FB_COMPONENT(CheckerProbe, "CheckerProbe") {
  r.field("target", &CheckerProbe::target)
      .field("bed_creaking_sounds", &CheckerProbe::bed_creaking_sounds)
      .field("controller", &CheckerProbe::controller)
      .field("sprite", &CheckerProbe::sprite);
}

TEST(AssetCheckerTest, ReportsEveryFaultOfABrokenFixtureWithItsFile) {
  eng::testing::HeadlessGame::Options o;
  o.asset_roots = {fixture()};
  o.startup_routines = false;
  // Never used by name, but it must outlive the checkAssets call, which needs a running engine.
  eng::testing::HeadlessGame game(o);
  game::check::CheckOptions opts;
  opts.scenes_dir = fixture() / "scenes";
  opts.resource_roots = {fixture() / "resources"};
  opts.voice_dir = fixture() / "voice";
  opts.code_dirs = {fixture() / "code"};
  // With two languages, a line can be sound in one and faulty in the other.
  opts.languages = {"English", "French"};
  auto problems = game::check::checkAssets(opts);

  // One name can give two problems: "hello" is reported in the French script and again where the
  // code plays it.
  std::vector<std::pair<std::string, std::string>> expected = {
      {"Gone.json", "the scene of the build list has no file"},
      {"Room.json", "Bed: unknown component type \"Ghost\""},
      {"Room.json", "Bed: sprite \"Sprites/Props/nothing\" is missing"},
      {"Room.json", "Tessa: reference \"Nobody\" does not resolve"},
      {"Room.json", "Tessa: clip \"squeak\" is missing from Sounds/NonLanguage/ and from every language"},
      {"Room.json", "Tessa: animation controller \"Controllers/Missing\" is missing"},
      {"Room.json", "Jar: animation clip \"Controllers/Missing\" is missing"},
      {"voice/French.json", "voice line \"hello\" has no text"},
      {"voice/French.json", "voice line \"bye\" is missing"},
      {"code/Scene.cpp", "voice clip \"hello\" is missing in French"},
      {"code/Scene.cpp", "clip \"nope\" is missing from Sounds/NonLanguage/ and from every language"},
      {"code/Scene.cpp", "trigger \"dance\" is fired but no animation controller has it"},
  };
  // Searches the whole list, so the order of the reports is free, but file and text must match
  // exactly.
  for (auto& [file, what] : expected) {
    bool found = false;
    for (auto& p : problems) found = found || (p.file == file && p.what == what);
    EXPECT_TRUE(found) << "not reported: " << file << ": " << what;
  }
  // Catches false alarms and repeats: a thirteenth report fails here even when all twelve expected
  // ones were found.
  EXPECT_EQ(problems.size(), expected.size());
}
