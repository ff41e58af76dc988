// 2D physics through real headless engine frames: bodies under gravity, triggers, queries and the
// two-way transform sync.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/TestScene.h"
#include "engine/physics/Physics2D.h"

using eng::BoxCollider2D;
using eng::CircleCollider2D;
using eng::Collider2D;
using eng::GameObject;
using eng::Physics2D;
using eng::PolygonCollider2D;
using eng::Rigidbody2D;
using eng::RigidbodyType2D;
using eng::Vec2;
using eng::Vec3;

namespace {

// Sits on an object next to its collider or rigid body and tallies the trigger calls delivered
// there. The tests put one on each side of a pair, which shows whether both sides are told.
class TriggerCounter : public eng::Component, public eng::TriggerListener2D {
 public:
  int enters = 0, exits = 0;
  // Name of the object that owns the other collider, overwritten by enters and exits alike, so it
  // tells only about the latest call.
  std::string last_other;
  void onTriggerEnter2D(Collider2D& other) override {
    ++enters;
    last_other = other.gameObject()->name();
  }
  void onTriggerExit2D(Collider2D& other) override {
    ++exits;
    last_other = other.gameObject()->name();
  }
};

// Places the object before any physics component is added, then attaches a circle of radius 0.25.
// Callers rely on that radius in their contact arithmetic, so changing it shifts the expected
// positions in several tests.
GameObject* makeBody(const std::string& name, Vec3 at, RigidbodyType2D type, float gravity_scale) {
  GameObject* g = GameObject::create(name);
  g->transform().setPosition(at);
  auto* rb = g->addComponent<Rigidbody2D>();
  rb->bodyType = type;
  rb->gravityScale = gravity_scale;
  g->addComponent<CircleCollider2D>()->radius = 0.25f;
  return g;
}

class Physics2DTest : public ::testing::Test {
 protected:
  // GoogleTest constructs a new fixture object for each test, so every TEST_F here runs in a
  // headless game of its own. Each test checks ok() first, because nothing after it means anything
  // if the game did not start.
  eng::testing::HeadlessGame game{eng::testing::sceneOptions()};
};

}  // namespace

// Lines up five bodies at x = -8, -4, 0, 4 and 8, far enough apart that their circles cannot
// touch, and compares each one's vertical travel with the free-fall formula.
TEST_F(Physics2DTest, GravityScaleDecidesRiseAndFall) {
  ASSERT_TRUE(game.ok());
  struct Case {
    const char* name;
    RigidbodyType2D type;
    // Only a dynamic body responds to this; the kinematic and static cases use 1 to show that it
    // has no effect on them.
    float gravity_scale;
    float expected_dy_sign;
  };
  const Case cases[] = {
      {"balloon", RigidbodyType2D::Dynamic, -0.05f, +1},
      {"stone", RigidbodyType2D::Dynamic, 1.0f, -1},
      {"weightless", RigidbodyType2D::Dynamic, 0.0f, 0},
      {"kinematic", RigidbodyType2D::Kinematic, 1.0f, 0},
      {"static", RigidbodyType2D::Static, 1.0f, 0},
  };
  std::vector<GameObject*> bodies;
  float x = -8;
  for (auto& c : cases) {
    bodies.push_back(makeBody(c.name, {x, 0, 0}, c.type, c.gravity_scale));
    x += 4;
  }
  // The elapsed time is read from the fixed clock instead of being taken as 1 second, because the
  // bodies advance only in fixed steps and the number that fit into the run decides how far they
  // fall.
  double t0 = eng::Time::fixedTime();
  game.runSeconds(1.0);
  float t = static_cast<float>(eng::Time::fixedTime() - t0);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const Case& c = cases[i];
    float dy = bodies[i]->transform().position().y;
    // Free fall: dy = gravity scale * g * t^2 / 2 (the stepper's error is well inside 5 %).
    float expected = -c.gravity_scale * 9.81f * t * t * 0.5f * (c.type == RigidbodyType2D::Dynamic ? 1 : 0);
    // The tolerance is relative plus a small absolute part. For t = 1 the stone is expected at
    // -4.905 with about 0.245 of slack, while the bodies that must stay put expect 0 and get just
    // 0.0001.
    EXPECT_NEAR(dy, expected, std::fabs(expected) * 0.05f + 1e-4f) << c.name;
    // If no fixed step had run, t and the expected travel would both be 0 and the comparison above
    // would pass. This bound and the next one insist that the body really moved.
    if (c.expected_dy_sign > 0) {
      EXPECT_GT(dy, 0.01f) << c.name;
    }
    if (c.expected_dy_sign < 0) {
      EXPECT_LT(dy, -0.01f) << c.name;
    }
    // Nothing pushes sideways, so x has to match its starting value to within float rounding.
    EXPECT_FLOAT_EQ(bodies[i]->transform().position().x, -8.0f + 4.0f * static_cast<float>(i)) << c.name;
  }
}

TEST_F(Physics2DTest, BouncinessDecidesHowHighABallComesBackOffTheFloor) {
  ASSERT_TRUE(game.ok());
  // The floor has no rigid body, so its collider is static. Its centre is at -3 and its height is
  // 1, which puts the surface at y = -2.5.
  GameObject* floor = GameObject::create("floor");
  floor->transform().setPosition({0, -3, 0});
  floor->addComponent<BoxCollider2D>()->size = {40, 1};
  struct Case {
    const char* name;
    float bounciness;
    // With bounciness e a ball dropped from height h returns to about e * e * h: 0.8 gives 0.64 *
    // 2 = 1.28, inside 0.5 to 1.6. The -1 for the dead ball means it has no lower limit.
    float min_rebound, max_rebound;  // highest point after the first bounce, over the floor
  };
  // Dropped from 2 units over the floor: no bounce stays down, a bouncy ball comes most of the way
  // back (a bounciness above 1 is treated as 1), and the floor's own 0 does not hold a bouncy ball.
  const Case cases[] = {{"dead", 0, -1, 0.15f}, {"bouncy", 0.8f, 0.5f, 1.6f}, {"too bouncy", 3, 1.3f, 2.3f}};
  std::vector<GameObject*> balls;
  float x = -10;
  for (auto& c : cases) {
    // The centre starts at -0.25, so the underside is at -0.5, which is 2 units over the floor.
    GameObject* b = makeBody(c.name, {x, -0.25f, 0}, RigidbodyType2D::Dynamic, 1);
    b->getComponent<CircleCollider2D>()->bounciness = c.bounciness;
    balls.push_back(b);
    x += 5;
  }
  // The extreme starting values make the first sample replace them. A rebound entry that is still
  // hugely negative means that the ball was never seen to bounce.
  std::vector<float> lowest(balls.size(), 1e9f), rebound(balls.size(), -1e9f);
  std::vector<bool> bounced(balls.size(), false);
  for (int frame = 0; frame < 150; ++frame) {
    // Advancing a single frame at a time gives a height sample for each frame; a longer step would
    // miss the turning points.
    game.step(1);
    for (std::size_t i = 0; i < balls.size(); ++i) {
      // Gap between the ball's underside and the floor: centre minus radius minus surface. At the
      // start that is -0.25 - 0.25 + 2.5 = 2.
      float over = balls[i]->transform().position().y - 0.25f - (-2.5f);
      if (over < lowest[i]) lowest[i] = over;
      // The lowest height must be updated first. While a ball falls, the gap equals its own
      // minimum and the test stays false; only a rise of more than 0.001 after coming near the
      // floor counts. The drop height of 2 therefore never enters the rebound.
      if (lowest[i] < 0.1f && over > lowest[i] + 1e-3f) bounced[i] = true;
      if (bounced[i]) rebound[i] = std::max(rebound[i], over);
    }
  }
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_LT(lowest[i], 0.1f) << c.name << " never reached the floor";
    // A little overlap is accepted as contact, but a ball that tunnels through the floor keeps
    // falling and ends far below this limit.
    EXPECT_GT(lowest[i], -0.1f) << c.name << " went through the floor";
    // A ball that stays down has no rebound value, so its lowest gap stands in; otherwise the dead
    // case would compare -1e9 with its minimum of -1.
    float highest = bounced[i] ? rebound[i] : lowest[i];
    EXPECT_GE(highest, c.min_rebound) << c.name;
    EXPECT_LE(highest, c.max_rebound) << c.name;
  }
}

// Follows one kinematic ball through a static trigger zone and back in, counting calls on both
// objects. The steps build on each other: every expected count includes the calls from the earlier
// phases.
TEST_F(Physics2DTest, TriggerEntersOncePerEntryAndExitsOnLeavingOrDisabling) {
  ASSERT_TRUE(game.ok());
  GameObject* zone = GameObject::create("Zone");
  auto* box = zone->addComponent<BoxCollider2D>();
  box->size = {2, 2};
  box->isTrigger = true;
  auto* zone_counter = zone->addComponent<TriggerCounter>();

  GameObject* ball = makeBody("Ball", {-4, 0, 0}, RigidbodyType2D::Kinematic, 0);
  auto* ball_counter = ball->addComponent<TriggerCounter>();
  auto* rb = ball->getComponent<Rigidbody2D>();

  rb->setVelocity({5, 0});  // reaches the zone after ~0.55 s, leaves it after ~1.45 s
  game.runUntil([&] { return zone_counter->enters > 0; }, 2.0);
  EXPECT_EQ(zone_counter->enters, 1);
  EXPECT_EQ(ball_counter->enters, 1);
  EXPECT_EQ(zone_counter->last_other, "Ball");
  EXPECT_EQ(ball_counter->last_other, "Zone");
  float x_at_entry = ball->transform().position().x;
  // The zone's edge is at -1 and the ball's radius is 0.25, so they first touch with the centre at
  // -1.25. At speed 5 the tolerance of 0.15 equals 0.03 seconds of travel.
  EXPECT_NEAR(x_at_entry, -1.25f, 0.15f);

  // 0.3 seconds at speed 5 carries the ball about 1.5 units, from -1.25 to roughly 0.25, well
  // within the zone.
  game.runSeconds(0.3);  // still inside: no further calls
  EXPECT_EQ(zone_counter->enters, 1);
  EXPECT_EQ(zone_counter->exits, 0);

  game.runUntil([&] { return zone_counter->exits > 0; }, 2.0);
  EXPECT_EQ(zone_counter->exits, 1);
  EXPECT_EQ(ball_counter->exits, 1);
  // The mirror image of the entry: contact ends when the centre passes 1 + 0.25.
  EXPECT_NEAR(ball->transform().position().x, 1.25f, 0.15f);

  // Back in: a second entry.
  rb->setVelocity({-5, 0});
  game.runUntil([&] { return zone_counter->enters > 1; }, 2.0);
  EXPECT_EQ(zone_counter->enters, 2);
  // Stops the ball while it still touches the zone. The contact has to persist through the next
  // frames without another enter, and the phase below needs the ball to be inside.
  rb->setVelocity({0, 0});
  game.step(5);
  EXPECT_EQ(zone_counter->enters, 2);

  // Switching the trigger off while inside ends the contact once; switching it on starts one.
  box->setEnabled(false);
  // No frame runs between the disabling and this check, so the exit has to be delivered from
  // within setEnabled itself. It is the second exit, after the one for leaving the zone.
  EXPECT_EQ(ball_counter->exits, 2);
  game.step(5);
  EXPECT_EQ(ball_counter->exits, 2);
  box->setEnabled(true);
  game.step(3);
  // The third enter, after the first entry and the re-entry. The ball never moved here; enabling
  // the trigger on top of it is enough.
  EXPECT_EQ(ball_counter->enters, 3);

  // Two static colliders never report: a trigger needs a rigid body on one side.
  GameObject* wall = GameObject::create("Wall");
  // The default box of size 1 lies inside the zone, so the two do overlap and only the missing
  // rigid body keeps the counter at 0.
  wall->addComponent<BoxCollider2D>();
  auto* wall_counter = wall->addComponent<TriggerCounter>();
  game.step(3);
  EXPECT_EQ(wall_counter->enters, 0);
}

// Builds overlapping, rotated and concave shapes once, then checks point queries, bounds and rays
// against them. No frame is stepped, so every answer depends on the queries syncing the transforms
// themselves.
TEST_F(Physics2DTest, PointQueriesMasksAndBounds) {
  ASSERT_TRUE(game.ok());
  auto place = [](const std::string& name, Vec3 at, int layer) {
    GameObject* g = GameObject::create(name);
    g->transform().setPosition(at);
    g->setLayer(layer);
    return g;
  };
  GameObject* back = place("Back", {0, 0, 1}, 0);
  back->addComponent<BoxCollider2D>()->size = {4, 4};
  GameObject* front = place("Front", {0, 0, -1}, 5);
  front->addComponent<CircleCollider2D>()->radius = 1;
  GameObject* rotated = place("Rotated", {5, 0, 0}, 0);
  rotated->transform().setLocalScale({2, 1, 1});
  rotated->transform().setLocalEulerAngles({0, 0, 90});
  auto* rot_box = rotated->addComponent<BoxCollider2D>();
  // The unit box covers x 0 to 1 after the offset and 0 to 2 after scaling. The quarter turn then
  // stands it up, so in the world it covers x 4.5 to 5.5 and y 0 to 2.
  rot_box->offset = {0.5f, 0};  // in local space: scaled by 2 and turned up
  // An L-shaped (concave) outline.
  GameObject* ell = place("Ell", {-6, 0, 0}, 0);
  // In the world the notch of the L is x -5 to -4, y 1 to 2, and its upright arm is x -6 to -5.
  // The two polygon points below fall into one each.
  ell->addComponent<PolygonCollider2D>()->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

  struct Case {
    const char* what;
    Vec2 point;
    std::uint32_t mask;
    std::vector<std::string> all;  // expected overlapPointAll, in order
  };
  const std::vector<Case> cases = {
      {"both, the nearer z first", {0.5f, 0.5f}, eng::kAllLayers, {"Front", "Back"}},
      {"mask leaves out layer 5", {0.5f, 0.5f}, eng::layerBit(0), {"Back"}},
      {"only the box reaches its corner", {1.9f, 1.9f}, eng::kAllLayers, {"Back"}},
      {"outside everything", {2.5f, 2.5f}, eng::kAllLayers, {}},
      {"rotated, scaled, offset box", {5, 1.9f}, eng::kAllLayers, {"Rotated"}},
      {"rotated box is narrow in x", {5.6f, 1}, eng::kAllLayers, {}},
      {"concave polygon arm", {-5.5f, 1.5f}, eng::kAllLayers, {"Ell"}},
      {"concave polygon notch", {-4.5f, 1.5f}, eng::kAllLayers, {}},
  };
  for (auto& c : cases) {
    std::vector<std::string> names;
    for (Collider2D* col : Physics2D::overlapPointAll(c.point, c.mask)) names.push_back(col->gameObject()->name());
    EXPECT_EQ(names, c.all) << c.what;
    Collider2D* one = Physics2D::overlapPoint(c.point, c.mask);
    // The single query must agree with the first entry of the full list; an empty name stands for
    // no hit.
    EXPECT_EQ(one ? one->gameObject()->name() : "", c.all.empty() ? "" : c.all.front()) << c.what;
  }

  EXPECT_TRUE(rot_box->overlapPoint({5, 1.9f}));
  // Without the offset the box would reach from y = -1 to 1 and contain this point, so the check
  // fails if the offset is dropped.
  EXPECT_FALSE(rot_box->overlapPoint({5, -0.1f}));
  auto b = rot_box->bounds();
  EXPECT_NEAR(b.min.x, 4.5f, 1e-4f);
  EXPECT_NEAR(b.max.x, 5.5f, 1e-4f);
  EXPECT_NEAR(b.min.y, 0.0f, 1e-4f);
  EXPECT_NEAR(b.max.y, 2.0f, 1e-4f);

  // Rays: the nearest collider along the way, within the length and the mask.
  struct RayCase {
    const char* what;
    Vec2 origin, direction;
    float max_distance;
    std::uint32_t mask;
    std::string expected;
    // Expected distance in world units; 0 means that the distance is not checked. The direction
    // {-3, 0} is not of unit length, yet the result must be 10 - 5.5 = 4.5 and not a multiple of
    // the direction.
    float distance;
  };
  const RayCase rays[] = {
      {"from the left onto the big box, below the polygon", {-10, -1}, {1, 0}, 100, eng::kAllLayers, "Back", 8},
      {"from the right: the turned box first", {10, 1}, {-3, 0}, 100, eng::kAllLayers, "Rotated", 4.5f},
      {"too short", {-10, -1}, {1, 0}, 7.5f, eng::kAllLayers, "", 0},
      {"the concave polygon in the way", {-10, 0.5f}, {1, 0}, 100, eng::kAllLayers, "Ell", 4},
      {"from above through the circle's layer only", {0.5f, 10}, {0, -1}, 100, eng::layerBit(5), "Front", 0},
      {"starting inside the big box, looking away from everything", {1, 1.5f}, {0, 1}, 100, eng::kAllLayers, "", 0},
  };
  for (auto& r : rays) {
    auto hit = Physics2D::raycast(r.origin, r.direction, r.max_distance, r.mask);
    EXPECT_EQ(hit ? hit->collider->gameObject()->name() : "", r.expected) << r.what;
    if (hit && r.distance > 0) {
      EXPECT_NEAR(hit->distance, r.distance, 1e-3f) << r.what;
    }
  }

  // A disabled collider or an inactive object is not found.
  front->setActive(false);
  EXPECT_EQ(Physics2D::overlapPoint({0.5f, 0.5f})->gameObject(), back);
  back->getComponent<BoxCollider2D>()->setEnabled(false);
  EXPECT_EQ(Physics2D::overlapPoint({0.5f, 0.5f}), nullptr);
  EXPECT_FALSE(back->getComponent<BoxCollider2D>()->overlapPoint({0.5f, 0.5f}));
}

TEST_F(Physics2DTest, TransformsAndBodiesFollowEachOther) {
  ASSERT_TRUE(game.ok());
  // Moving an object moves its collider at once, for static colliders and bodies alike.
  GameObject* marker = GameObject::create("Marker");
  marker->addComponent<CircleCollider2D>()->radius = 0.3f;
  marker->transform().setPosition({3, 3, 0});
  EXPECT_EQ(Physics2D::overlapPoint({3, 3}), marker->getComponent<Collider2D>());
  EXPECT_EQ(Physics2D::overlapPoint({0, 0}), nullptr);
  // Scaling a marker (a blinking tween) grows its collider.
  marker->transform().setLocalScale({2, 2, 1});
  // The radius grows from 0.3 to 0.6, so the circle now reaches x = 3.6; before scaling it ended
  // at 3.3.
  EXPECT_NE(Physics2D::overlapPoint({3.5f, 3}), nullptr);

  GameObject* parent = GameObject::create("Parent");
  GameObject* kid = makeBody("Kid", {0, 0, 0}, RigidbodyType2D::Kinematic, 0);
  kid->setParent(parent);
  parent->transform().setPosition({-3, 1, 0});
  game.step();
  EXPECT_NE(Physics2D::overlapPoint({-3, 1}), nullptr);

  // MovePosition lands a kinematic body on the target in one fixed step, without leaving it moving.
  auto* rb = kid->getComponent<Rigidbody2D>();
  rb->MovePosition({-2, 1.5f});
  // The start is x = -3 and the target -2, so this waits for the move to show. Landing exactly on
  // the target right afterwards proves that it was not spread over several steps.
  game.runUntil([&] { return kid->transform().position().x > -2.5f; }, 1.0);
  EXPECT_NEAR(kid->transform().position().x, -2.0f, 1e-4f);
  EXPECT_NEAR(kid->transform().position().y, 1.5f, 1e-4f);
  game.step(5);
  // Any velocity left over from the move would carry the kinematic body on during these frames,
  // since nothing slows it down.
  EXPECT_NEAR(kid->transform().position().x, -2.0f, 1e-4f);

  // A dynamic body under gravity lands on the target too, then keeps its own velocity.
  GameObject* balloon = makeBody("Balloon", {0, -3, 0}, RigidbodyType2D::Dynamic, -0.05f);
  game.step();
  balloon->getComponent<Rigidbody2D>()->MovePosition({1, -2});
  double fixed = eng::Time::fixedTime();
  // A frame need not contain a fixed step, so the wait watches the fixed clock. Stopping as soon
  // as it advances leaves gravity little time to pull the balloon off its target.
  game.runUntil([&] { return eng::Time::fixedTime() > fixed; }, 1.0);
  EXPECT_NEAR(balloon->transform().position().x, 1.0f, 0.02f);
  EXPECT_NEAR(balloon->transform().position().y, -2.0f, 0.02f);

  // A collider on a child of a body moves with the body, and counts as that body for triggers.
  GameObject* cart = makeBody("Cart", {0, 4, 0}, RigidbodyType2D::Kinematic, 0);
  GameObject* bumper = GameObject::create("Bumper");
  bumper->setParent(cart, false);
  bumper->transform().setLocalPosition({1, 0, 0});
  auto* bumper_box = bumper->addComponent<BoxCollider2D>();
  bumper_box->size = {0.5f, 0.5f};
  bumper_box->isTrigger = true;
  // The counter is on the cart while the trigger is on its child, so it only counts if calls also
  // reach the rigid body's object.
  auto* cart_counter = cart->addComponent<TriggerCounter>();
  GameObject* coin = GameObject::create("Coin");
  coin->transform().setPosition({3, 4, 0});
  coin->addComponent<CircleCollider2D>()->radius = 0.2f;
  EXPECT_EQ(bumper_box->attachedRigidbody(), cart->getComponent<Rigidbody2D>());
  cart->getComponent<Rigidbody2D>()->setVelocity({2, 0});
  game.runUntil([&] { return cart_counter->enters > 0; }, 2.0);
  EXPECT_EQ(cart_counter->last_other, "Coin");
  // Contact comes when the bumper's half width of 0.25 and the coin's radius of 0.2 close the gap,
  // so the bumper's centre is then 0.45 short of the coin.
  EXPECT_NEAR(bumper->transform().position().x, 3 - 0.45f, 0.1f);
  EXPECT_EQ(Physics2D::overlapPoint(bumper->transform().position().xy() + Vec2{0.2f, 0}), bumper_box);

  // Rotation is written back too: a spinning body turns its object.
  GameObject* wheel = makeBody("Wheel", {6, 0, 0}, RigidbodyType2D::Kinematic, 0);
  wheel->getComponent<Rigidbody2D>()->setAngularVelocity(90);
  game.runSeconds(1.0);
  EXPECT_NEAR(wheel->transform().eulerAngles().z, 90.0f, 5.0f);
}

TEST(Physics2DSceneFile, SceneFilesCreateCollidersAndBodies) {
  nlohmann::json objects = nlohmann::json::parse(R"([
    {"name": "Spot", "tag": "pencil", "layer": 3, "position": [2, 0, 0],
     "components": [{"type": "BoxCollider2D", "size": [1, 2], "offset": [0.5, 0], "isTrigger": true}]},
    {"name": "Ball", "position": [-2, 0, 0],
     "components": [{"type": "Rigidbody2D", "bodyType": "Dynamic", "gravityScale": -0.5},
                    {"type": "CircleCollider2D", "radius": 0.5}]},
    {"name": "Kite", "position": [0, 3, 0],
     "components": [{"type": "PolygonCollider2D", "points": [[0, 0], [1, 0], [0, 1]], "enabled": false}]}
  ])");
  eng::testing::HeadlessGame game(eng::testing::sceneOptions(objects));
  ASSERT_TRUE(game.ok());
  // The offset moves the box's centre to 2.5, so it covers x 2 to 3 and y -1 to 1. The point is
  // close to a corner and misses if size or offset is not read.
  Collider2D* spot = Physics2D::overlapPoint({2.9f, 0.9f});
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->gameObject()->name(), "Spot");
  EXPECT_TRUE(spot->isTrigger);
  EXPECT_EQ(Physics2D::overlapPoint({2.9f, 0.9f}, ~eng::layerBit(3)), nullptr);
  // Relative to the kite this is (0.2, 0.2), inside its triangle, so only the "enabled" field can
  // keep it from being found.
  EXPECT_EQ(Physics2D::overlapPoint({0.2f, 3.2f}), nullptr);  // the disabled polygon
  GameObject* ball = GameObject::findByName("Ball");
  game.runSeconds(0.5);
  // Half of gravity, upwards, gives about 0.61 units in 0.5 seconds; 0.2 is a loose lower limit.
  EXPECT_GT(ball->transform().position().y, 0.2f);

  // Copies get colliders and bodies of their own.
  GameObject* copy = GameObject::instantiate(*spot->gameObject());
  copy->transform().setPosition({-5, -3, 0});
  GameObject* ball_copy = GameObject::instantiate(*ball);
  ball_copy->transform().setPosition({6, -3, 0});
  EXPECT_EQ(Physics2D::overlapPoint({-4.1f, -2.1f}), copy->getComponent<Collider2D>());
  EXPECT_TRUE(copy->getComponent<Collider2D>()->isTrigger);
  GameObject::destroy(spot->gameObject());
  game.step();
  EXPECT_EQ(Physics2D::overlapPoint({2.9f, 0.9f}), nullptr);
  // The copy must outlive its original, which would not hold if the two shared a body or fixtures.
  EXPECT_EQ(Physics2D::overlapPoint({-4.1f, -2.1f}), copy->getComponent<Collider2D>());
  game.runSeconds(0.5);
  EXPECT_GT(ball_copy->transform().position().y, -2.8f);
  EXPECT_FLOAT_EQ(ball_copy->getComponent<Rigidbody2D>()->gravityScale, -0.5f);
}

TEST_F(Physics2DTest, BrokenShapesAreLoggedAndLeftOut) {
  ASSERT_TRUE(game.ok());
  std::vector<std::string> warnings;
  // Keeps only warnings whose text begins with the physics prefix; rfind with position 0 is a
  // starts-with test. The lambda refers to the local vector, so the sink must be removed before
  // this test returns.
  int sink = eng::log::addSink([&](eng::LogLevel level, std::string_view text) {
    if (level == eng::LogLevel::Warning && text.rfind("Physics2D:", 0) == 0) warnings.emplace_back(text);
  });
  GameObject* line = GameObject::create("Line");
  line->addComponent<PolygonCollider2D>()->points = {{0, 0}, {1, 1}};
  GameObject* flat = GameObject::create("Flat");
  flat->transform().setLocalScale({0, 1, 1});
  flat->addComponent<BoxCollider2D>();
  GameObject* tiny = GameObject::create("Tiny");
  tiny->addComponent<CircleCollider2D>()->radius = 0;
  GameObject* lost = makeBody("Lost", {std::nanf(""), 0, 0}, RigidbodyType2D::Dynamic, 1);
  lost->getComponent<Rigidbody2D>()->setVelocity({std::nanf(""), 1});
  GameObject* fine = GameObject::create("Fine");
  fine->addComponent<CircleCollider2D>();
  game.runSeconds(0.2);
  eng::log::removeSink(sink);

  EXPECT_EQ(Physics2D::overlapPoint({0.1f, 0.1f})->gameObject(), fine);
  // A count of 1 also requires Lost to have moved off: placed at the origin, its circle of radius
  // 0.25 would contain this point.
  EXPECT_EQ(Physics2D::overlapPointAll({0.1f, 0.1f}).size(), 1u);
  auto mentions = [&](const std::string& what) {
    return std::count_if(warnings.begin(), warnings.end(),
                         [&](const std::string& w) { return w.find(what) != std::string::npos; });
  };
  EXPECT_EQ(mentions("Line"), 1);  // once, not every frame
  EXPECT_EQ(mentions("Flat"), 0);  // a zero scale is a normal state: no shape, no warning
  EXPECT_EQ(mentions("Tiny"), 1);
  EXPECT_GE(mentions("velocity for the body of Lost"), 1);
  // The body with a broken position was placed at the origin instead and falls normally.
  EXPECT_TRUE(std::isfinite(lost->transform().position().y));
  EXPECT_LT(lost->transform().position().y, -0.05f);
  // Fine's larger circle can cover this point too. At equal z the earlier created collider wins,
  // so Lost has to stay created before Fine.
  EXPECT_EQ(Physics2D::overlapPoint(lost->transform().position().xy()), lost->getComponent<Collider2D>());
  // Scaled up again, the flat box takes part.
  flat->transform().setLocalScale({1, 1, 1});
  EXPECT_EQ(Physics2D::overlapPointAll({0.1f, 0.1f}).size(), 2u);
}
