// Screen fitting: camera sizes for screen shapes, pins to the visible area at every shape, a resize
// refitting from the authored values, the spinner and the camera finder.

#include "framework/fitting/ScreenFitting.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"

using namespace Zell;
using Type = SmartAspectRatio::IncreaseType;

namespace {

// Screen shapes the game must fit, as window sizes.
struct ShapeCase {
  const char* name;
  int w, h;
};
const ShapeCase kShapes[] = {{"4:3", 1024, 768},      {"16:10", 1280, 800},  {"16:9", 1920, 1080},
                             {"19.5:9", 2340, 1080}, {"21:9", 2520, 1080}};

class FittingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::testing::HeadlessGame::Options o;
    o.start_scene = "MainMenu";
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil([] { return SceneLoader::IsSceneActive("MainMenu") && !SceneLoader::in_transition(); }, 10));
  }
  void TearDown() override {
    game.reset();
    eng::Screen::setSize(1280, 720);
  }
  // The screen changes size as a window would; the fits run at the start of the next frame.
  void resize(int w, int h) {
    eng::Screen::setSize(w, h);
    game->step(1);
  }
  std::unique_ptr<eng::testing::HeadlessGame> game;
};

TEST(SmartAspectRatio, EachScreenShapeGetsTheSizeOfItsEntry) {
  SmartAspectRatio fit;
  struct Case {
    float aspect;
    Type type;
    float size;  // for an authored size of 5
  };
  for (const Case& c : {Case{4.0f / 3, Type::Half, 5.714f}, Case{16.0f / 9, Type::Width, 5.0f},
                        Case{2.0f, Type::Half, 4.706f}, Case{1.6f, Type::Height, 5.556f},
                        Case{1.7f, Type::Height, 5.229f}, Case{1.5f, Type::Half, 5.424f},
                        Case{1.25f, Type::Width, 5.0f}, Case{2340.0f / 1080, Type::Width, 5.0f}}) {
    SCOPED_TRACE(c.aspect);
    EXPECT_EQ(fit.TypeFor(c.aspect), c.type);
    EXPECT_NEAR(SmartAspectRatio::SizeFor(5, c.aspect, fit.TypeFor(c.aspect)), c.size, 2e-3f);
  }
  // The last matching entry wins.
  fit.aspects.push_back({4, 3, Type::Height});
  EXPECT_EQ(fit.TypeFor(4.0f / 3), Type::Height);
  fit.aspects = {{0, 0, Type::Height}};
  EXPECT_EQ(fit.TypeFor(1.0f), Type::Width) << "an entry without a height matches nothing";
}

TEST_F(FittingTest, EverySceneCameraGetsTheDefaultFitAndAResizeRefitsFromTheAuthoredSize) {
  eng::Camera* camera = GetScreen::FindCamera();
  ASSERT_TRUE(camera);
  auto* fit = camera->gameObject()->getComponent<SmartAspectRatio>();
  ASSERT_TRUE(fit) << "added when the scene was loaded";
  const float authored = fit->authoredSize();
  for (const ShapeCase& s : kShapes) {
    SCOPED_TRACE(s.name);
    resize(s.w, s.h);
    const float a = static_cast<float>(s.w) / static_cast<float>(s.h);
    EXPECT_NEAR(camera->orthographicSize(), SmartAspectRatio::SizeFor(authored, a, fit->TypeFor(a)), 1e-4f);
    // The authored 16:9 width is never narrowed by more than the Half entry allows.
    EXPECT_GE(GetScreen::MaxWorld(*camera).x - GetScreen::MinWorld(*camera).x, 16.4f);
  }
  resize(1920, 1080);
  EXPECT_NEAR(camera->orthographicSize(), authored, 1e-5f) << "back to the authored size, not compounded";
}

TEST_F(FittingTest, PinnedObjectsStayOnTheirEdgeAtEveryShape) {
  using V = Alignment::vAlignment;
  using H = Alignment::hAlignment;
  struct Pin {
    const char* name;
    H h;
    V v;
    bool relative;
    float xOffset, yOffset;
  };
  const Pin pins[] = {{"right edge, one unit in", H::right, V::none, false, -1, 0},
                      {"top left corner", H::left, V::top, false, 0.5f, -0.5f},
                      {"bottom, relative", H::none, V::bottom, true, 1, 0.5f},
                      {"centre, relative", H::center, V::center, true, 0.5f, -0.5f}};
  std::vector<Alignment*> objects;
  for (const Pin& p : pins) {
    eng::GameObject* go = eng::GameObject::create(p.name);
    go->transform().setPosition({0.3f, 0.7f, 2});
    auto* a = go->addComponent<Alignment>();
    a->hAlign = p.h;
    a->vAlign = p.v;
    a->relative = p.relative;
    a->xOffset = p.xOffset;
    a->yOffset = p.yOffset;
    objects.push_back(a);
  }
  game->step(2);
  eng::Camera* camera = GetScreen::FindCamera();
  for (const ShapeCase& s : kShapes) {
    SCOPED_TRACE(s.name);
    resize(s.w, s.h);
    const eng::Vec3 min = GetScreen::MinWorld(*camera), max = GetScreen::MaxWorld(*camera);
    const eng::Vec3 c = camera->transform().position();
    auto at = [&](std::size_t i) { return objects[i]->transform().position(); };
    EXPECT_NEAR(at(0).x, max.x - 1, 1e-4f);
    EXPECT_NEAR(at(0).y, 0.7f, 1e-4f) << "an axis without alignment keeps its place";
    EXPECT_NEAR(at(1).x, min.x + 0.5f, 1e-4f);
    EXPECT_NEAR(at(1).y, max.y - 0.5f, 1e-4f);
    EXPECT_NEAR(at(2).y, min.y * 0.5f, 1e-4f);
    EXPECT_NEAR(at(3).x, c.x + (max.x - c.x) * 0.5f, 1e-4f);
    EXPECT_NEAR(at(3).y, c.y - (max.y - c.y) * 0.5f, 1e-4f);
    EXPECT_EQ(at(1).z, 2) << "depth stays";
  }
  // Authoring: the relative position of an object in the middle of the right half.
  objects[1]->transform().setPosition({camera->transform().position().x + 2, camera->transform().position().y - 1, 0});
  objects[1]->GetRelativePosition();
  EXPECT_EQ(objects[1]->hAlign, H::center);
  EXPECT_NEAR(objects[1]->xOffset, 2 / (GetScreen::MaxWorld(*camera).x - camera->transform().position().x), 1e-5f);
  EXPECT_NEAR(objects[1]->yOffset, -1 / (GetScreen::MaxWorld(*camera).y - camera->transform().position().y), 1e-5f);
}

TEST_F(FittingTest, TheSpinnerTurnsAFixedAngleEveryFrame) {
  eng::GameObject* go = eng::GameObject::create("Wheel");
  auto* spin = go->addComponent<EndlessRotation>();
  game->step(10);
  EXPECT_NEAR(go->transform().localEulerAngles().z, 10, 1e-2f);
  spin->setSpeed({0, 0, -3});
  game->step(5);
  EXPECT_NEAR(go->transform().localEulerAngles().z, 355, 1e-2f);
}

TEST_F(FittingTest, TheCameraFinderPrefersTheMainCameraThenTheNameThenTheFirst) {
  eng::Camera* main = GetScreen::FindCamera();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->gameObject()->tag(), "MainCamera");
  eng::GameObject* named = eng::GameObject::create("Main Camera");
  named->addComponent<eng::Camera>();
  main->gameObject()->setTag("Untagged");
  main->gameObject()->setName("Scene Camera");
  EXPECT_EQ(GetScreen::FindCamera(), named->getComponent<eng::Camera>());
  named->setName("Other");
  EXPECT_EQ(GetScreen::FindCamera(), eng::Camera::allCameras().front());
  for (eng::Camera* c : eng::Camera::allCameras()) c->gameObject()->setActive(false);
  EXPECT_EQ(GetScreen::FindCamera(), nullptr);
}

}  // namespace
