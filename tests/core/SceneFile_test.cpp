// Scene files and templates becoming objects; problems reported with file and object.

#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/core/Probe.h"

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
  EXPECT_EQ(GameObject::findByName("Switch")->getComponent<Probe>()->target.get(), lamp);

  // The template instance: renamed, placed, its inner references local to it, its child overridden.
  GameObject* bed = GameObject::findByName("BigBed");
  ASSERT_NE(bed, nullptr);
  GameObject* pillow = bed->find("Pillow");
  ASSERT_NE(pillow, nullptr);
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
  EXPECT_EQ(copy->name(), "Bed(Clone)(Clone)");
  GameObject* copied_pillow = copy->find("Pillow");
  ASSERT_NE(copied_pillow, nullptr);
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
  EXPECT_EQ(problems.size(), expected.size());
}
