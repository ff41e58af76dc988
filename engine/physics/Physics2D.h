#pragma once
// 2D physics: colliders, rigid bodies, triggers and point queries, simulated with Box2D in the
// fixed step. Transforms are kept in sync both ways: moving an object moves its body (a teleport),
// and after each step the simulated bodies write their placement back to their objects.
//
// A collider belongs to the nearest enabled Rigidbody2D on its object or above it; without one it
// is a static collider of its own. Layers are the objects' layer numbers (0..31).
//
// Triggers: a pair reports enter and exit when at least one of the two colliders is a trigger, at
// least one has a rigid body, they are on different bodies and their layers collide. The calls go
// to the enabled components implementing TriggerListener2D on each collider's object and on its
// rigid body's object:
//   class Car : public eng::Component, public eng::TriggerListener2D {
//     void onTriggerEnter2D(eng::Collider2D& other) override { if (other.name() == "piastre(Clone)") ... }
//   };
//
// Scene-file fields: "BoxCollider2D" {offset, size, isTrigger}, "CircleCollider2D" {offset, radius,
// isTrigger}, "PolygonCollider2D" {offset, points, isTrigger}, each also {friction, bounciness}; "Rigidbody2D" {bodyType ("Dynamic",
// "Kinematic", "Static"), gravityScale, mass, drag, angularDrag, freezeRotation, velocity}; every
// component also takes "enabled", and the object's "layer" is the collider's layer.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

class b2Body;
class b2Fixture;

namespace eng {

constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr std::uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

class Collider2D;
class Rigidbody2D;

class TriggerListener2D {
 public:
  virtual ~TriggerListener2D() = default;
  virtual void onTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void onTriggerExit2D(Collider2D& /*other*/) {}
};

struct Bounds2D {
  Vec2 min{}, max{};
  Vec2 center() const { return (min + max) * 0.5f; }
  Vec2 size() const { return max - min; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

namespace detail {
class PhysicsWorld2D;
// Simulation state of a collider; a copied component starts without any.
struct ColliderRuntime {
  ColliderRuntime() = default;
  ColliderRuntime(const ColliderRuntime&) {}
  ColliderRuntime& operator=(const ColliderRuntime&) = default;
  bool registered = false;
  b2Body* body = nullptr;            // the body its fixtures hang on
  Rigidbody2D* rigidbody = nullptr;  // nullptr: the body is the collider's own static body
  std::vector<b2Fixture*> fixtures;
  std::vector<float> signature;          // what the fixtures were built from
  std::uint64_t serial = 0;  // creation order among colliders, for stable sorting
  // What the last sync saw; equal values mean nothing needs rebuilding.
  std::uint64_t seen_version = 0, seen_key = 0;
  const void* seen_rigidbody = nullptr;
  bool warned_empty = false;
};
struct BodyRuntime {
  BodyRuntime() = default;
  BodyRuntime(const BodyRuntime&) {}
  BodyRuntime& operator=(const BodyRuntime&) = default;
  bool registered = false;
  b2Body* body = nullptr;
  std::uint64_t written_version = 0;  // transform version after the last write-back
  bool has_move = false;
  Vec2 move_target{};
  std::optional<Vec2> pending_velocity;
  std::optional<float> pending_angular_velocity;
  std::vector<float> applied;  // the settings last given to the body
  bool mass_dirty = true;
};
}  // namespace detail

// The shape a collider describes, in its own local space (before its transform).
struct ShapeOutline {
  std::vector<Vec2> polygon;  // a convex or concave polygon, counter-clockwise or not
  bool circle = false;
  Vec2 center{};
  float radius = 0;
};

class Collider2D : public Component {
 public:
  Collider2D() = default;
  Collider2D(const Collider2D& other)
      : Component(other), offset(other.offset), isTrigger(other.isTrigger), friction(other.friction),
        bounciness(other.bounciness) {}

  Vec2 offset{};
  bool isTrigger = false;
  // The surface: friction (0 slides freely) and bounciness (0 stops dead, 1 bounces back at full
  // speed); where two colliders touch, the larger bounciness and the mean friction hold.
  float friction = 0.4f;
  float bounciness = 0;

  // Does the collider (enabled, on an active object) contain the world point?
  bool overlapPoint(Vec2 world) const;
  // World-space bounds of the shape; an empty box at the object's position while not simulated.
  Bounds2D bounds() const;
  Rigidbody2D* attachedRigidbody() const;
  // Delivered together with the listener calls.
  Event<Collider2D&>& triggerEntered() { return entered_; }
  Event<Collider2D&>& triggerExited() { return exited_; }

  // The collider's shape in local space, offset included.
  virtual ShapeOutline outline() const = 0;
  // Changes whenever a field that shapes the collider changes (cheap; no allocation).
  virtual std::uint64_t shapeKey() const = 0;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class detail::PhysicsWorld2D;
  detail::ColliderRuntime rt_;
  Event<Collider2D&> entered_, exited_;
};

class BoxCollider2D final : public Collider2D {
 public:
  Vec2 size{1, 1};
  ShapeOutline outline() const override;
  std::uint64_t shapeKey() const override;
};

class CircleCollider2D final : public Collider2D {
 public:
  float radius = 0.5f;
  ShapeOutline outline() const override;
  std::uint64_t shapeKey() const override;
};

class PolygonCollider2D final : public Collider2D {
 public:
  // Local outline; concave outlines are split into triangles.
  std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  ShapeOutline outline() const override;
  std::uint64_t shapeKey() const override;
};

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

class Rigidbody2D final : public Component {
 public:
  Rigidbody2D() = default;
  Rigidbody2D(const Rigidbody2D& o)
      : Component(o), bodyType(o.bodyType), gravityScale(o.gravityScale), mass(o.mass), drag(o.drag),
        angularDrag(o.angularDrag), freezeRotation(o.freezeRotation), startVelocity(o.startVelocity) {}

  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float gravityScale = 1;  // negative: the body rises
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool freezeRotation = false;
  Vec2 startVelocity{};  // given to the body when it is created (scene-file "velocity")

  Vec2 velocity() const;
  void setVelocity(Vec2 v);
  float angularVelocity() const;  // degrees per second
  void setAngularVelocity(float degrees_per_second);
  Vec2 position() const;
  // Moves the body to `target` during the next fixed step (colliding on the way for dynamic bodies).
  void MovePosition(Vec2 target);
  void wakeUp();

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class detail::PhysicsWorld2D;
  detail::BodyRuntime rt_;
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vec2 point{};
  Vec2 normal{};
  float distance = 0;
};

class Physics2D {
 public:
  static Vec2 gravity();
  static void setGravity(Vec2 g);

  // The collider at a point: the one with the lowest z when several overlap (then the earliest created).
  static Collider2D* overlapPoint(Vec2 world, std::uint32_t layer_mask = kAllLayers);
  // Every collider at a point, by ascending z (then creation order).
  static std::vector<Collider2D*> overlapPointAll(Vec2 world, std::uint32_t layer_mask = kAllLayers);

  // The nearest collider along a ray within `max_distance` (colliders containing the origin are not hit).
  static std::optional<RaycastHit2D> raycast(Vec2 origin, Vec2 direction, float max_distance = 1e6f,
                                             std::uint32_t layer_mask = kAllLayers);

  static void ignoreLayerCollision(int a, int b, bool ignore = true);
  static bool getIgnoreLayerCollision(int a, int b);

  // Brings bodies and shapes up to date with the objects' transforms (queries do this themselves).
  static void syncTransforms();
  // One simulation step of `dt` seconds; the engine calls it in every fixed step.
  static void simulate(float dt);

  // Engine module plumbing.
  static void reset();
  static std::size_t colliderCount();
};

}  // namespace eng
