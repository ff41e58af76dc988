// 3D ray casts against box colliders, as a location camera casts them through the pointer.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/input/TestScene.h"
#include "engine/physics/Physics3D.h"

using eng::BoxCollider;
using eng::GameObject;
using eng::Physics3D;
using eng::Ray;
using eng::Vec3;

namespace {

// The size is set after the component is added, which works because a cast reads center and size
// afresh each time.
GameObject* box(const std::string& name, Vec3 at, Vec3 size = {1, 1, 1}) {
  GameObject* g = GameObject::create(name);
  g->transform().setPosition(at);
  g->addComponent<BoxCollider>()->size = size;
  return g;
}

// An empty string stands for a miss, so the tables below can expect hits and misses in one column.
std::string hitName(const Ray& ray, float max_distance, std::uint32_t mask = eng::kAllLayers) {
  auto hit = Physics3D::raycast(ray, max_distance, mask);
  return hit ? hit->gameObject()->name() : "";
}

}  // namespace

TEST(Physics3DTest, NearestActiveEnabledHitWithinLength) {
  eng::testing::HeadlessGame game(eng::testing::sceneOptions());
  ASSERT_TRUE(game.ok());
  GameObject* near_box = box("Near", {0, 0, 2});
  GameObject* far_box = box("Far", {0, 0, 6});
  GameObject* hidden = box("Hidden", {0, 0, 0.5f});
  // Hidden's front is at z 0 and Off's at z 0.5, both ahead of Near, so either would win the
  // forward cast if it were counted.
  hidden->setActive(false);
  GameObject* off = box("Off", {0, 0, 1});
  off->getComponent<BoxCollider>()->setEnabled(false);
  GameObject* side = box("Side", {3, 0, 0});
  side->setLayer(4);
  // Parented and turned: the child's box spans y in [-0.5, 0.5] around (3, 3, 0) after a 90 degree turn.
  GameObject* holder = GameObject::create("Holder");
  holder->transform().setPosition({3, 3, 0});
  holder->transform().setLocalEulerAngles({0, 0, 90});
  GameObject* bar = box("Bar", {0, 0, 0}, {4, 1, 1});
  // The bar sits at the holder's origin and turns with it: its 4-unit side runs along world y from
  // 1 to 5, while x covers only 2.5 to 3.5. Hence (3, 4.9) hits and (4.9, 3) misses.
  bar->setParent(holder, false);

  const Ray forward{{0, 0, -10}, {0, 0, 1}};
  struct Case {
    const char* what;
    Ray ray;
    float max_distance;
    std::uint32_t mask;
    std::string expected;
  };
  // The forward ray starts at z -10, so Near is 11.5 away: a limit of 11 falls short and 11.6
  // reaches.
  const std::vector<Case> cases = {
      {"nearest of two; inactive and disabled ones are ignored", forward, 100, eng::kAllLayers, "Near"},
      {"too short to reach anything", forward, 11, eng::kAllLayers, ""},
      {"just long enough for the near box", forward, 11.6f, eng::kAllLayers, "Near"},
      {"a ray starting inside the near box sees the far one", {{0, 0, 2}, {0, 0, 1}}, 100, eng::kAllLayers, "Far"},
      {"layer mask", {{3, 0, -10}, {0, 0, 1}}, 100, ~eng::layerBit(4), ""},
      {"sideways ray along x", {{-10, 0, 0}, {1, 0, 0}}, 100, eng::kAllLayers, "Side"},
      {"turned child box is tall, not wide", {{3, 4.9f, -10}, {0, 0, 1}}, 100, eng::kAllLayers, "Bar"},
      {"beside the turned box", {{4.9f, 3, -10}, {0, 0, 1}}, 100, eng::kAllLayers, ""},
      {"unnormalised direction", {{0, 0, -10}, {0, 0, 7}}, 100, eng::kAllLayers, "Near"},
  };
  for (auto& c : cases) EXPECT_EQ(hitName(c.ray, c.max_distance, c.mask), c.expected) << c.what;

  auto hit = Physics3D::raycast(forward, 100);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 11.5f, 1e-4f);
  EXPECT_NEAR(hit->point.z, 1.5f, 1e-4f);

  // Objects that come back are hit again; destroyed ones never.
  hidden->setActive(true);
  // Hidden is now 10 away against 11.5 for Near, so it takes over as the nearest.
  EXPECT_EQ(hitName(forward, 100), "Hidden");
  GameObject::destroyImmediate(hidden);
  near_box->setActive(false);
  EXPECT_EQ(hitName(forward, 100), "Far");
  (void)far_box;
}

// Goes from a world point to the screen and back to a ray, so both camera conversions have to
// agree for the expected box to be hit.
TEST(Physics3DTest, OrthographicCameraRayThroughThePointer) {
  eng::testing::HeadlessGame game(eng::testing::sceneOptions());
  ASSERT_TRUE(game.ok());
  GameObject* cam_object = GameObject::create("LocationCamera");
  cam_object->transform().setPosition({20, 2, -10});
  auto* cam = cam_object->addComponent<eng::Camera>();
  cam->setOrthographicSize(5);
  box("Juggler", {23, 4, 0}, {1, 1, 0.2f});
  box("Behind", {23, 4, 50});

  // Juggler covers x 22.5 to 23.5, so 23.45 is just inside and 23.6 passes both boxes, Behind
  // being equally wide. Its front face is at z -0.1, 9.9 ahead of the camera's position, which a
  // limit of 9 does not reach.
  struct Case {
    const char* what;
    Vec3 aim;  // world point whose screen position the pointer is at
    float max_distance;
    std::string expected;
  };
  const Case cases[] = {
      {"through the pointer onto the nearer box", {23, 4, 0}, 100, "Juggler"},
      {"edge of the box", {23.45f, 4.45f, 0}, 100, "Juggler"},
      {"beside it", {23.6f, 4, 0}, 100, ""},
      {"too short", {23, 4, 0}, 9.0f, ""},
  };
  for (auto& c : cases) {
    Vec3 screen = cam->worldToScreenPoint(c.aim);
    Ray ray = cam->screenPointToRay({screen.x, screen.y});
    EXPECT_EQ(hitName(ray, c.max_distance), c.expected) << c.what;
  }
  // The far box is reached once the near one is hidden.
  GameObject::findByName("Juggler")->setActive(false);
  // Behind shares Juggler's x and y, so the same pointer position now meets its front face at z
  // 49.5.
  Vec3 screen = cam->worldToScreenPoint({23, 4, 0});
  EXPECT_EQ(hitName(cam->screenPointToRay({screen.x, screen.y}), 100), "Behind");
}
