// Scene files holding values of the wrong kind, and templates that include themselves: every such
// value is a problem reported with file and object, and the load goes on.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/core/Probe.h"
#include "BuildPaths.h"

using eng::GameObject;

namespace {

// Takes scenes and templates from the "reliable" fixture folder alone, with the startup routines
// off.
eng::testing::HeadlessGame::Options inputFixture() {
  eng::testing::HeadlessGame::Options o;
  o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "reliable"};
  o.startup_routines = false;
  return o;
}

// Compares whole lines, not parts of them: a report with the right words but another file name or
// object path counts as missing.
bool hasProblem(const std::vector<std::string>& problems, const std::string& text) {
  return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p == text; });
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (auto& l : lines) out += "  " + l + "\n";
  return out;
}

struct WrongKind {
  const char* object;    // one object of the scene file
  const char* expected;  // the problem it must give, after "Case.json: "
};

// A number must also fit what receives it. 99999999999 is whole but above 2147483647, the largest
// 32-bit int, and 1e300 is above the float limit of about 3.4e38. The first row has no usable
// name, so its report falls back on "GameObject"; a bad child or "set" entry is reported under the
// object that holds it, here A.
const WrongKind kWrongKinds[] = {
    {R"({"name": 5})", "GameObject: \"name\" must be a string"},
    {R"({"name": "A", "tag": 3})", "A: \"tag\" must be a string"},
    {R"({"name": "A", "layer": "UI"})", "A: \"layer\" must be a whole number"},
    {R"({"name": "A", "layer": 99999999999})", "A: \"layer\" must be a whole number"},
    {R"({"name": "A", "active": "yes"})", "A: \"active\" must be true or false"},
    {R"({"name": "A", "position": [1, "x"]})", "A: \"position\" must be [x, y] or [x, y, z]"},
    {R"({"name": "A", "scale": 1e300})", "A: \"scale\" must be a number, [x, y] or [x, y, z]"},
    {R"({"name": "A", "template": 7})", "A: \"template\" must be a string"},
    {R"({"name": "A", "set": {}})", "A: \"set\" must be a list"},
    {R"({"name": "A", "set": [3]})", "A: a \"set\" entry must be a JSON object"},
    {R"({"name": "A", "set": [{"path": 4, "type": "Probe"}]})", "A: \"path\" must be a string"},
    {R"({"name": "A", "children": [5]})", "A: an object must be a JSON object"},
    {R"({"name": "A", "components": [{"type": "Probe", "speed": 1e300}]})",
     "A: field \"speed\" of Probe has a value of the wrong kind"},
    {R"({"name": "A", "components": [{"type": "Probe", "label": ["x"]}]})",
     "A: field \"label\" of Probe has a value of the wrong kind"},
    {R"({"name": "A", "components": [{"type": "ParticleSystem", "maxParticles": 4294967296}]})",
     "A: field \"maxParticles\" of ParticleSystem has a value of the wrong kind"},
    {R"({"name": "A", "components": [{"type": "ParticleSystem", "bursts": [{"count": 1e20}]}]})",
     "A: field \"bursts\" of ParticleSystem has a value of the wrong kind"},
    {R"({"name": "A", "components": [{"type": "ParticleSystem", "shape": 99999999999}]})",
     "A: field \"shape\" of ParticleSystem has a value of the wrong kind"},
    {R"({"name": "A", "components": [{"type": "HorizontalLayoutGroup", "padding": {"left": "wide"}}]})",
     "A: field \"padding\" of HorizontalLayoutGroup has a value of the wrong kind"},
};

}  // namespace

TEST(SceneFileInputTest, ValuesOfTheWrongKindAreReportedNotThrown) {
  eng::testing::HeadlessGame game(inputFixture());
  for (const auto& c : kWrongKinds) {
    SCOPED_TRACE(c.object);
    // The row's text becomes the only entry of "objects". This parse throws on malformed JSON and
    // stands outside the no-throw check, so a typing slip in the table is not mistaken for a
    // loader that throws.
    auto file = nlohmann::json::parse(std::string(R"({"objects": [)") + c.object + "]}");
    std::unique_ptr<eng::Scene> scene;
    // The variable is declared before the macro because the macro wraps its statement in a block
    // of its own; a scene declared inside would be lost to the checks below.
    ASSERT_NO_THROW(scene = eng::SceneFileLoader::buildSceneFromJson("Case", file, "Case.json"));
    ASSERT_NE(scene, nullptr);
    // Only presence is asked for, so a row may give further problems without failing.
    EXPECT_TRUE(hasProblem(scene->problems(), std::string("Case.json: ") + c.expected))
        << "problems were:\n" << joined(scene->problems());
  }
}

TEST(SceneFileInputTest, TemplatesThatIncludeThemselvesAreReportedAndSkipped) {
  eng::testing::HeadlessGame game(inputFixture());
  eng::SceneManager::loadScene("Loops");
  game.step();
  ASSERT_EQ(eng::SceneManager::activeSceneName(), "Loops");
  const auto& problems = eng::SceneManager::activeScene()->problems();
  // The brackets show the chain from the first inclusion to the repeat. Loops/Ping brings in
  // Loops/Pong, which asks for Loops/Ping again: the third link is the repeat, and that one is
  // skipped.
  std::vector<std::string> expected = {
      "Loops.json: Self/Inner: template \"Loops/Self\" includes itself (Loops/Self -> Loops/Self); skipped",
      "Loops.json: Ping/Pong/Loops/Ping: template \"Loops/Ping\" includes itself "
      "(Loops/Ping -> Loops/Pong -> Loops/Ping); skipped",
      "Loops.json: Root: template \"Loops/Root\" includes itself (Loops/Root -> Loops/Root); skipped",
  };
  for (auto& e : expected) EXPECT_TRUE(hasProblem(problems, e)) << "missing: " << e << "\nproblems were:\n" << joined(problems);
  // With every expected line present, an equal count means nothing else was reported, so the Twice
  // objects gave no false loop.
  EXPECT_EQ(problems.size(), expected.size()) << joined(problems);

  // What is not part of a loop is still built; a template used twice side by side is no loop.
  EXPECT_NE(GameObject::findByPath("Self/Inner"), nullptr);
  // Pong is the last good link: it exists although the Ping it asks for in turn was skipped.
  EXPECT_NE(GameObject::findByPath("Ping/Pong"), nullptr);
  EXPECT_NE(GameObject::findByPath("Twice/L1/Stem"), nullptr);
  EXPECT_NE(GameObject::findByPath("Twice/L2/Stem"), nullptr);
}
