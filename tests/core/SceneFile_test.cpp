// Scene files and templates becoming objects; problems reported with file and object.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/testing/TempDir.h"
#include "tests/core/Probe.h"
#include "tests/support/CoreFixture.h"

using eng::GameObject;
using fbtest::Probe;

namespace {
}  // namespace

TEST(SceneFileTest, ObjectsFieldsReferencesAndTemplates) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  ASSERT_NE(GameObject::findByName("Boot"), nullptr) << "InitScene's objects wake at start";
  eng::SceneManager::loadScene("First");
  game.step();
  ASSERT_EQ(eng::SceneManager::activeSceneName(), "First");
  EXPECT_TRUE(eng::SceneManager::activeScene()->problems().empty());

  GameObject* lamp = GameObject::findByPath("Room/Lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->tag(), "Light");
  EXPECT_FLOAT_EQ(lamp->transform().position().x, 1.5f);
  EXPECT_FLOAT_EQ(lamp->transform().position().y, 2.0f);
  EXPECT_FLOAT_EQ(lamp->getComponent<Probe>()->speed, 2.5f);
  // Compares pointers: the handle must lead to this very Lamp, not to another object of that name.
  EXPECT_EQ(GameObject::findByName("Switch")->getComponent<Probe>()->target.get(), lamp);

  // The template instance: renamed, placed, its inner references local to it, its child overridden.
  GameObject* bed = GameObject::findByName("BigBed");
  ASSERT_NE(bed, nullptr);
  GameObject* pillow = bed->find("Pillow");
  ASSERT_NE(pillow, nullptr);
  // The two references point at each other, so neither can be settled for good until both parent
  // and child exist.
  EXPECT_EQ(bed->getComponent<Probe>()->target.get(), pillow);
  EXPECT_EQ(pillow->getComponent<Probe>()->target.get(), bed);
  EXPECT_EQ(pillow->getComponent<Probe>()->label, "soft pillow");
  EXPECT_FLOAT_EQ(pillow->transform().position().x, 3.0f);
  EXPECT_FLOAT_EQ(pillow->transform().position().y, 0.4f);
}

TEST(SceneFileTest, CopiesGetTheCloneSuffixAndTheirOwnReferences) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  auto tmpl = eng::Resources::loadTemplate("Props/Bed");
  ASSERT_TRUE(tmpl);
  GameObject* bed = eng::instantiate(tmpl, nullptr, eng::Vec3{2, 1, 0});
  ASSERT_NE(bed, nullptr);
  EXPECT_EQ(bed->name(), "Bed(Clone)");
  EXPECT_FLOAT_EQ(bed->transform().position().x, 2.0f);

  GameObject* copy = GameObject::instantiate(*bed);
  // The suffix is added to the source's current name, so a copy of a copy carries it twice.
  EXPECT_EQ(copy->name(), "Bed(Clone)(Clone)");
  GameObject* copied_pillow = copy->find("Pillow");
  ASSERT_NE(copied_pillow, nullptr);
  // A handle copied as it stands would still lead to the pillow of the first bed.
  EXPECT_EQ(copy->getComponent<Probe>()->target.get(), copied_pillow) << "references inside the copy follow it";
  EXPECT_EQ(copy->getComponent<Probe>()->label, "bed");
}

TEST(SceneFileTest, EveryProblemIsReportedWithFileAndObject) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  eng::SceneManager::loadScene("Faulty");
  game.step();
  ASSERT_EQ(eng::SceneManager::activeSceneName(), "Faulty") << "a faulty scene still loads what it can";
  const auto& problems = eng::SceneManager::activeScene()->problems();
  std::vector<std::string> expected = {
      "Faulty.json: A: unknown component type \"NoSuchThing\"",
      "Faulty.json: A: unknown field \"colour\" of Probe",
      "Faulty.json: A: field \"speed\" of Probe has a value of the wrong kind",
      "Faulty.json: Props/Missing: template \"Props/Missing\" is missing",
      "Faulty.json: B: reference \"Nowhere/Nothing\" does not resolve",
  };
  for (auto& e : expected)
    EXPECT_NE(std::find(problems.begin(), problems.end(), e), problems.end()) << "missing report: " << e;
  // All five are present, so an equal count rules out repeated or follow-up reports, such as a
  // second one for a field already refused.
  EXPECT_EQ(problems.size(), expected.size());
}

// A build spread over frames makes whole root objects a call at a time (at least one, however
// small the budget), resolves references across them only once all exist, and ends as a build in
// one go does; a load spread over frames builds this way and shows the same scene.
TEST(SceneFileTest, ABuildSpreadOverFramesEndsAsABuildInOneGo) {
  eng::testing::HeadlessGame game(fbtest::coreFixture());
  // Makes one Probe entry as a scene file writes it; a null target leaves the key out altogether.
  auto probe = [](const char* label, const char* target) {
    nlohmann::json c{{"type", "Probe"}, {"label", label}};
    if (target) c["target"] = {{"ref", target}};
    return c;
  };
  // The references run both ways across the roots: Front points ahead into Back, Middle back to
  // Front, Inner back to Middle. Front's cannot resolve when Front is built, as Back comes two
  // roots later, so it shows whether resolving waits. NoSuchType in Middle gives the one problem
  // both builds must report.
  const nlohmann::json file = {
      {"objects",
       {{{"name", "Front"}, {"components", {probe("front", "Back/Inner")}}},
        {{"name", "Middle"}, {"components", {probe("middle", "Front"), {{"type", "NoSuchType"}}}}},
        {{"name", "Back"}, {"children", {{{"name", "Inner"}, {"components", {probe("inner", "Middle")}}}}}}}}};

  auto once = eng::SceneFileLoader::buildSceneFromJson("Once", file, "Once.json");  // in one go, to compare
  std::unique_ptr<eng::Scene> parts;
  {
    // Read and not built yet, as an asynchronous load's first frame leaves it.
    const eng::testing::TempDir dir("fb-spread");
    // The stream is a temporary, closed at the end of this statement, so the whole text is in the
    // file before buildScene reads it.
    std::ofstream(dir / "Parts.json") << file.dump();
    auto folders = eng::SceneFileLoader::sceneFolders();
    folders.insert(folders.begin(), dir);
    // The folder list belongs to the loader, not to this scene, so the extra entry is needed only
    // for the read and is taken out again before dir goes out of scope.
    eng::SceneFileLoader::setSceneFolders(folders);
    // With construct false no object is made yet, hence the 0 roots below. The scene must already
    // hold what constructSome needs, as the file's folder is off the list by then.
    parts = eng::SceneFileLoader::buildScene("Parts", /*construct=*/false);
    folders.erase(folders.begin());
    eng::SceneFileLoader::setSceneFolders(folders);
  }
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->rootCount(), 0u);
  std::vector<std::size_t> roots_after_call;
  bool done = false;
  // The limit of 10 keeps a build that never reports done from hanging the test; the assertion
  // after the loop fails instead.
  for (int call = 0; call < 10 && !done; ++call) {
    done = eng::SceneFileLoader::constructSome(*parts, 0);
    roots_after_call.push_back(parts->rootCount());
    if (!done) {
      EXPECT_TRUE(parts->problems().empty()) << "problems are the scene's once it is built";
      EXPECT_FALSE(parts->root(0)->getComponent<Probe>()->target) << "references wait for every object";
    }
  }
  ASSERT_TRUE(done);
  // Three calls, not four: the one that makes the last root also finishes the build and returns
  // true.
  EXPECT_EQ(roots_after_call, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_TRUE(eng::SceneFileLoader::constructSome(*parts, 0)) << "a built scene has nothing left to build";
  EXPECT_EQ(parts->rootCount(), 3u);

  ASSERT_EQ(once->rootCount(), 3u);
  EXPECT_EQ(parts->problems().size(), 1u) << "the unknown type";
  EXPECT_EQ(parts->problems().size(), once->problems().size());
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(parts->root(i)->name(), once->root(i)->name());
  // The targets are compared with objects of the same scene, so a handle leading into the other
  // build, which has the same names, would fail.
  EXPECT_EQ(parts->root(0)->getComponent<Probe>()->target.get(), parts->root(2)->find("Inner"));
  EXPECT_EQ(parts->root(1)->getComponent<Probe>()->target.get(), parts->root(0));
  EXPECT_EQ(parts->root(2)->find("Inner")->getComponent<Probe>()->target.get(), parts->root(1));

  // The same through a load spread over frames.
  eng::SceneManager::setSpreadLoads(true);
  auto op = eng::SceneManager::loadSceneAsync("First");
  // The number of frames a spread load takes is not fixed here, only bounded: 80 steps at most,
  // stopping as soon as the operation is done.
  for (int i = 0; i < 80 && !op->done; ++i) game.step();
  ASSERT_TRUE(op->done);
  EXPECT_EQ(eng::SceneManager::activeSceneName(), "First");
  EXPECT_TRUE(eng::SceneManager::activeScene()->problems().empty());
  GameObject* lamp = GameObject::findByPath("Room/Lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(GameObject::findByName("Switch")->getComponent<Probe>()->target.get(), lamp);
}
