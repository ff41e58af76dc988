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

GameObject* box(const std::string& name, Vec3 at, Vec3 size = {1, 1, 1}) {
  GameObject* g = GameObject::create(name);
  g->transform().setPosition(at);
  g->addComponent<BoxCollider>()->size = size;
  return g;
}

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
  bar->setParent(holder, false);

  const Ray forward{{0, 0, -10}, {0, 0, 1}};
  struct Case {
    const char* what;
    Ray ray;
    float max_distance;
    std::uint32_t mask;
    std::string expected;
  };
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
  EXPECT_EQ(hitName(forward, 100), "Hidden");
  GameObject::destroyImmediate(hidden);
  near_box->setActive(false);
  EXPECT_EQ(hitName(forward, 100), "Far");
  (void)far_box;
}

TEST(Physics3DTest, OrthographicCameraRayThroughThePointer) {
  eng::OrthographicView view;
  view.position = {1, 2, -10};
  view.orthographicSize = 5;
  struct Case {
    eng::Vec2 screen;
    Vec3 expected_origin_xy;
  };
  const Case cases[] = {
      {{640, 360}, {1, 2, 0}},
      {{0, 0}, {1 - 5 * 16.0f / 9.0f, -3, 0}},
      {{1280, 720}, {1 + 5 * 16.0f / 9.0f, 7, 0}},
  };
  for (auto& c : cases) {
    Ray r = Physics3D::screenPointToRay(view, c.screen, {1280, 720});
    EXPECT_NEAR(r.origin.x, c.expected_origin_xy.x, 1e-4f);
    EXPECT_NEAR(r.origin.y, c.expected_origin_xy.y, 1e-4f);
    EXPECT_NEAR(r.origin.z, -9.7f, 1e-4f);
    EXPECT_NEAR(r.direction.z, 1.0f, 1e-6f);
  }
  // A camera turned half way round looks back along -z, with x mirrored.
  view.rotation = eng::Quat::axisAngle({0, 1, 0}, 180);
  Ray back = Physics3D::screenPointToRay(view, {1280, 360}, {1280, 720});
  EXPECT_NEAR(back.direction.z, -1.0f, 1e-5f);
  EXPECT_NEAR(back.origin.x, 1 - 5 * 16.0f / 9.0f, 1e-3f);
}
