/*
 * Simulates 2D physics for scene components on one shared Box2D world. Colliders and rigid bodies
 * enter the world's lists when enabled and leave them when disabled; their Box2D bodies and
 * fixtures are made later, by the sync that comes before every step and query. A step syncs,
 * applies requested moves, lets Box2D integrate, writes the poses back to the transforms and then
 * reports trigger overlaps that began or ended. Transform version numbers tell the game's own
 * movements from those the simulation wrote. The public component and Physics2D methods mostly
 * forward to that world, and the end of the code registers fields and the fixed-step system.
 */
#include "engine/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

namespace {

// A 2D affine map: p' = [a b; c d] p + t.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1;
  Vec2 t{};
  Vec2 apply(Vec2 p) const { return {a * p.x + b * p.y + t.x, c * p.x + d * p.y + t.y}; }
  float det() const { return a * d - b * c; }
  // The columns are the images of the x and y axes, so their lengths are the scales along them: a
  // scale of (2, 3) gives 3, whatever the rotation.
  float maxAxisScale() const { return std::max(std::hypot(a, c), std::hypot(b, d)); }
};

// Keeps the x and y parts of the 3D map and drops z, so an object tilted out of the plane is
// simulated as its flattened outline.
Affine2 affineOf(const Transform& tr) {
  const Affine& m = tr.localToWorld();
  return {m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1], {m.t.x, m.t.y}};
}

// The placement of a body for an object: its world position and rotation about z (radians).
struct Pose {
  Vec2 position;
  float angle;
};

Pose poseOf(const Transform& tr) {
  const Affine& m = tr.localToWorld();
  // The angle is that of the transformed x axis. An object mirrored in x (m00 = -1, m10 = 0)
  // therefore reads as turned by pi; worldToBody leaves the remaining flip in the shape's map,
  // since a body has no scale.
  Pose p{{m.t.x, m.t.y}, std::atan2(m.m[1][0], m.m[0][0])};
  // A broken placement (NaN or infinite) must not reach the simulation.
  if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y)) p.position = {};
  if (!std::isfinite(p.angle)) p.angle = 0;
  return p;
}

// Maps world points into the frame of a body at `pose`.
Affine2 worldToBody(const Pose& pose, const Affine2& world) {
  // Shifts by the body's position, then turns by the opposite angle. For a body at (5, 0) turned
  // by 90 degrees, the world point (5, 2) is first (0, 2) and then (2, 0). Scale and mirroring
  // stay in the result and end up in the fixture's points.
  float cs = std::cos(-pose.angle), sn = std::sin(-pose.angle);
  Affine2 r;
  r.a = cs * world.a - sn * world.c;
  r.b = cs * world.b - sn * world.d;
  r.c = sn * world.a + cs * world.c;
  r.d = sn * world.b + cs * world.d;
  Vec2 dt = world.t - pose.position;
  r.t = {cs * dt.x - sn * dt.y, sn * dt.x + cs * dt.y};
  return r;
}

// The shoelace sum: positive for counter-clockwise order, negative for clockwise. buildShapes uses
// the sign to fix the order and the size to reject flat outlines.
float signedArea(const std::vector<Vec2>& p) {
  float a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Vec2& u = p[i];
    const Vec2& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a * 0.5f;
}

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the line from
// o to a, zero when the three are in line.
float cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Expects counter-clockwise order; in a clockwise polygon the ordinary corners would count as
// dents. The small tolerance lets corners in a straight line pass.
bool isConvex(const std::vector<Vec2>& p) {
  for (std::size_t i = 0; i < p.size(); ++i)
    if (cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]) < -1e-7f) return false;
  return true;
}

// Needs a counter-clockwise triangle. Points on an edge count as inside, so a vertex that just
// touches a candidate ear blocks it.
bool insideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping of a counter-clockwise simple polygon.
std::vector<std::array<Vec2, 3>> triangulate(std::vector<Vec2> p) {
  std::vector<std::array<Vec2, 3>> out;
  int guard = static_cast<int>(p.size() * p.size()) + 8;
  // Each round cuts one ear, a corner whose triangle holds no other vertex, and leaves one vertex
  // fewer: a polygon of five corners gives three triangles, the last from the three points that
  // remain.
  while (p.size() > 3 && guard-- > 0) {
    bool clipped = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
      Vec2 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
      // A dent or a flat corner cannot be an ear.
      if (cross(a, b, c) <= 0) continue;
      bool empty = true;
      for (std::size_t k = 0; k < p.size() && empty; ++k) {
        const Vec2& q = p[k];
        // Compared by value, not by index, so a second vertex at the same place as a corner does
        // not block the ear.
        if (q == a || q == b || q == c) continue;
        if (insideTriangle(q, a, b, c)) empty = false;
      }
      if (!empty) continue;
      out.push_back({a, b, c});
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      // The erase has shifted the indices and changed the neighbours, so the search starts again
      // from the first corner.
      break;
    }
    if (!clipped) break;  // not a simple polygon: keep what was clipped
  }
  if (p.size() == 3) out.push_back({p[0], p[1], p[2]});
  return out;
}

// Box2D welds points closer than half a linear slop; such shapes are left out.
bool usablePolygon(const std::vector<Vec2>& p) {
  if (p.size() < 3 || std::fabs(signedArea(p)) < 1e-6f) return false;
  const float weld = 0.5f * b2_linearSlop;
  for (std::size_t i = 0; i < p.size(); ++i)
    for (std::size_t j = i + 1; j < p.size(); ++j)
      if (distance(p[i], p[j]) < weld) return false;
  return true;
}

// The data for one Box2D fixture: `circle` decides whether center and radius or the polygon apply.
struct LocalShape {
  std::vector<Vec2> polygon;  // convex, counter-clockwise, in body space
  bool circle = false;
  Vec2 center{};
  float radius = 0;
};

std::vector<LocalShape> buildShapes(const ShapeOutline& outline, const Affine2& m) {
  std::vector<LocalShape> shapes;
  if (outline.circle) {
    // Box2D has no ellipses, so an uneven scale takes the larger axis: radius 0.5 under a scale of
    // (2, 3) becomes 1.5.
    float r = outline.radius * m.maxAxisScale();
    if (r > 1e-4f) shapes.push_back({{}, true, m.apply(outline.center), r});
    return shapes;
  }
  std::vector<Vec2> p;
  for (Vec2 v : outline.polygon) {
    Vec2 w = m.apply(v);
    // Points that fall together, in the outline or through a small scale, are merged; the check
    // after the loop does the same for an outline that repeats its first point at the end.
    if (!p.empty() && distance(p.back(), w) < 1e-6f) continue;
    p.push_back(w);
  }
  if (p.size() > 1 && distance(p.front(), p.back()) < 1e-6f) p.pop_back();
  if (p.size() < 3 || std::fabs(signedArea(p)) < 1e-6f) return shapes;
  // The outline may be listed clockwise, and a mirroring scale also reverses the order. isConvex
  // and triangulate both rely on counter-clockwise points.
  if (signedArea(p) < 0) std::reverse(p.begin(), p.end());
  // One fixture is enough for a convex outline within Box2D's vertex limit. A dented one, or one
  // with too many corners, is split into triangles, so a single collider can own several fixtures.
  if (isConvex(p) && p.size() <= static_cast<std::size_t>(b2_maxPolygonVertices)) {
    if (usablePolygon(p)) shapes.push_back({p});
    return shapes;
  }
  for (auto& tri : triangulate(p)) {
    std::vector<Vec2> t(tri.begin(), tri.end());
    if (usablePolygon(t)) shapes.push_back({t});
  }
  return shapes;
}

// The pointer is the one syncCollider stores in the fixture definition; the trigger code, the
// layer filter and the queries use it to get from a Box2D hit back to the component.
Collider2D* colliderOf(const b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

}  // namespace

namespace detail {

// Owns the b2World and lists the enabled components by raw pointer, while the per-component state
// (body, fixtures, last seen values) sits in each component's rt_. A component therefore has to be
// removed before it dies, and rt_ has to be cleared whenever the Box2D objects behind it go.
class PhysicsWorld2D : public b2ContactFilter {
 public:
  static PhysicsWorld2D& get() {
    if (!instance_) instance_ = std::make_unique<PhysicsWorld2D>();
    return *instance_;
  }
  // Gives null instead of creating a world, for callers that have nothing to do without one.
  static PhysicsWorld2D* existing() { return instance_.get(); }
  static void destroy() { instance_.reset(); }

  PhysicsWorld2D() : world_(b2Vec2(0, -9.81f)) {
    world_.SetContactFilter(this);
    for (auto& row : ignore_) row.fill(false);
  }
  ~PhysicsWorld2D() override {
    // Components that outlive the world (none in a normal shutdown) must not keep dangling bodies.
    for (Collider2D* c : colliders_) {
      c->rt_ = ColliderRuntime{};
    }
    for (Rigidbody2D* r : bodies_) r->rt_ = BodyRuntime{};
  }

  // Takes the place of Box2D's default filter, so the layer table decides which fixtures may
  // collide. Fixtures without a collider behind them are let through.
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    Collider2D* ca = colliderOf(a);
    Collider2D* cb = colliderOf(b);
    if (!ca || !cb) return true;
    return !ignored(ca->gameObject()->layer(), cb->gameObject()->layer());
  }

  bool ignored(int a, int b) const {
    // Layers outside 0 to 31 have no entry in the table and count as not ignored; setIgnored drops
    // them in the same way.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return ignore_[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
  }
  void setIgnored(int a, int b, bool v) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    // Both halves of the table are written, so the answer does not depend on the order in which a
    // pair is asked for.
    ignore_[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = v;
    ignore_[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)] = v;
  }

  b2World& world() { return world_; }

    // ---------------------------------------------------------------- registration

  void add(Collider2D& c) {
    if (c.rt_.registered) return;
    c.rt_.registered = true;
    // Serials start at 1 and are not reused: a collider that is disabled and enabled again gets a
    // new, higher one. They key the trigger pairs and settle ties between query results.
    c.rt_.serial = ++serial_;
    colliders_.push_back(&c);
  }

  void remove(Collider2D& c) {
    if (!c.rt_.registered) return;
    // detach needs the body and fixtures still noted in rt_, so it comes before the reset. The
    // partners are told last, when the collider is already out of the list and the world.
    detach(c);
    std::erase(colliders_, &c);
    c.rt_ = ColliderRuntime{};
    endPairsOf(c);
  }

  void add(Rigidbody2D& r) {
    if (r.rt_.registered) return;
    r.rt_.registered = true;
    bodies_.push_back(&r);
  }

  void remove(Rigidbody2D& r) {
    if (!r.rt_.registered) return;
    // Destroying a body frees its fixtures too, so the colliders have to let go of theirs first.
    // The next sync attaches them to a rigid body further up or gives them static bodies of their
    // own.
    for (Collider2D* c : colliders_)
      if (c->rt_.rigidbody == &r) detach(*c);
    if (r.rt_.body) world_.DestroyBody(r.rt_.body);
    std::erase(bodies_, &r);
    r.rt_ = BodyRuntime{};
  }

  // ---------------------------------------------------------------- sync

  Rigidbody2D* rigidbodyFor(const Collider2D& c) const {
    // The nearest enabled rigid body wins, starting with the collider's own object and going up
    // through the parents. A disabled one is skipped, as it is not registered.
    for (GameObject* g = c.gameObject(); g; g = g->parent())
      for (auto& comp : g->components())
        if (auto* r = dynamic_cast<Rigidbody2D*>(comp.get()); r && r->rt_.registered) return r;
    return nullptr;
  }

  // Brings one collider (and its body) up to date, for questions about that collider alone.
  void syncOne(Collider2D& c) {
    // The body goes first because the collider takes its body pointer and pose from it. A changed
    // mass is only flagged here and worked out by the next full sync.
    if (Rigidbody2D* r = rigidbodyFor(c)) syncBody(*r);
    syncCollider(c);
  }

  // The order matters: colliders need the bodies to exist, and the masses need the final fixtures,
  // which syncCollider may have just rebuilt.
  void sync() {
    for (Rigidbody2D* r : bodies_) syncBody(*r);
    for (Collider2D* c : colliders_) syncCollider(*c);
    for (Rigidbody2D* r : bodies_) {
      if (!r->rt_.mass_dirty || !r->rt_.body) continue;
      r->rt_.mass_dirty = false;
      b2Body* b = r->rt_.body;
      // The flag may be dropped for static and kinematic bodies, because a later change of type
      // raises it again in syncBody.
      if (b->GetType() != b2_dynamicBody) continue;
      b->ResetMassData();
      b2MassData md;
      b->GetMassData(&md);
      float mass = r->mass > 1e-6f ? r->mass : 1e-6f;
      if (md.mass > 0) {
        // Fixtures are made with density 1, so Box2D's mass is the area; scaling it keeps the
        // centre and the distribution. A 2 by 1 box has mass 2, and with a wanted mass of 6, k is
        // 3 and the inertia triples as well.
        float k = mass / md.mass;
        md.I *= k;
        md.mass = mass;
      } else {
        // Without fixtures there is nothing to scale: the body gets the wanted mass but no
        // rotational inertia.
        md.mass = mass;
        md.I = 0;
      }
      b->SetMassData(&md);
    }
  }

  void syncBody(Rigidbody2D& r) {
    auto& rt = r.rt_;
    Transform& tr = r.transform();
    b2BodyType type = r.bodyType == RigidbodyType2D::Static      ? b2_staticBody
                      : r.bodyType == RigidbodyType2D::Kinematic ? b2_kinematicBody
                                                                 : b2_dynamicBody;
    if (!rt.body) {
      Pose p = poseOf(tr);
      b2BodyDef def;
      def.type = type;
      def.position.Set(p.position.x, p.position.y);
      def.angle = p.angle;
      def.linearVelocity.Set(r.startVelocity.x, r.startVelocity.y);
      def.userData.pointer = reinterpret_cast<uintptr_t>(&r);
      rt.body = world_.CreateBody(&def);
      // Notes the transform version that the body agrees with. A different version later means
      // that something other than writeBack has changed the transform.
      rt.written_version = tr.version();
      rt.mass_dirty = true;
    } else if (tr.version() != rt.written_version) {
      Pose p = poseOf(tr);
      // A new version need not mean a new pose, so the values are compared too; SetTransform and
      // waking are kept for real moves, and a resting body can stay asleep.
      b2Vec2 now = rt.body->GetPosition();
      if (std::fabs(now.x - p.position.x) > 1e-6f || std::fabs(now.y - p.position.y) > 1e-6f ||
          std::fabs(rt.body->GetAngle() - p.angle) > 1e-6f) {
        rt.body->SetTransform(b2Vec2(p.position.x, p.position.y), p.angle);
        rt.body->SetAwake(true);
      }
      rt.written_version = tr.version();
    }
    // The positions in this list matter: entries 0 (type) and 2 (mass) are looked up below to
    // decide whether the mass has to be worked out again.
    std::vector<float> settings{static_cast<float>(type), r.gravityScale, r.mass, r.drag, r.angularDrag,
                                r.freezeRotation ? 1.0f : 0.0f};
    if (settings != rt.applied) {
      b2Body* b = rt.body;
      if (b->GetType() != type) b->SetType(type);
      b->SetGravityScale(r.gravityScale);
      b->SetLinearDamping(std::max(0.0f, r.drag));
      b->SetAngularDamping(std::max(0.0f, r.angularDrag));
      b->SetFixedRotation(r.freezeRotation);
      b->SetAwake(true);
      if (rt.applied.empty() || rt.applied[0] != settings[0] || rt.applied[2] != settings[2]) rt.mass_dirty = true;
      rt.applied = std::move(settings);
    }
    // Velocities set while no body existed are applied after its creation, so they win over
    // startVelocity.
    if (rt.pending_velocity) {
      rt.body->SetLinearVelocity(b2Vec2(rt.pending_velocity->x, rt.pending_velocity->y));
      rt.body->SetAwake(true);
      rt.pending_velocity.reset();
    }
    if (rt.pending_angular_velocity) {
      rt.body->SetAngularVelocity(*rt.pending_angular_velocity * kDeg2Rad);
      rt.body->SetAwake(true);
      rt.pending_angular_velocity.reset();
    }
  }

  void syncCollider(Collider2D& c) {
    auto& rt = c.rt_;
    Rigidbody2D* rb = rigidbodyFor(c);
    if (rb != rt.rigidbody || !rt.body) {
      // Must run before the new rigid body is noted: detach uses the old one to decide whether the
      // body is the collider's own to destroy, and then clears the field.
      detach(c);
      rt.rigidbody = rb;
      if (rb) {
        // Shared with the rigid body and not owned. The static body made in the other branch
        // belongs to this collider alone, which a null rt.rigidbody marks.
        rt.body = rb->rt_.body;
      } else {
        Pose p = poseOf(c.transform());
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(p.position.x, p.position.y);
        def.angle = p.angle;
        rt.body = world_.CreateBody(&def);
      }
    }
    if (!rt.body) return;
    // A cheap first check: if the hash of the fields, the transform version and the rigid body are
    // all as last seen, the outline is not even built. The floats go in by their bits, so any
    // change of value changes what is hashed.
    std::uint64_t key = c.shapeKey() * 1099511628211ull + (c.isTrigger ? 1 : 2);
    key = (key ^ std::bit_cast<std::uint32_t>(c.friction)) * 1099511628211ull;
    key = (key ^ std::bit_cast<std::uint32_t>(c.bounciness)) * 1099511628211ull;
    std::uint64_t version = c.transform().version();
    // detach empties the signature, which forces a rebuild here even when everything else looks
    // the same. A collider without a usable shape still stores a signature, so it is not retried
    // on every sync.
    if (!rt.signature.empty() && version == rt.seen_version && key == rt.seen_key && rb == rt.seen_rigidbody)
      return;
    rt.seen_version = version;
    rt.seen_key = key;
    rt.seen_rigidbody = rb;
    Pose pose;
    if (rb) {
      b2Vec2 bp = rt.body->GetPosition();
      pose = poseOf(rb->transform());
      // The body may be a step ahead of a transform that has not been written back yet.
      if (rb->rt_.written_version == rb->transform().version()) pose = {{bp.x, bp.y}, rt.body->GetAngle()};
    } else {
      pose = poseOf(c.transform());
      b2Vec2 bp = rt.body->GetPosition();
      if (std::fabs(bp.x - pose.position.x) > 1e-6f || std::fabs(bp.y - pose.position.y) > 1e-6f ||
          std::fabs(rt.body->GetAngle() - pose.angle) > 1e-6f)
        rt.body->SetTransform(b2Vec2(pose.position.x, pose.position.y), pose.angle);
    }
    // Expresses the outline relative to the body. A collider one unit to the right of its rigid
    // body gets t = (1, 0) wherever the two go together, so plain movement leaves the fixtures
    // alone.
    Affine2 m = worldToBody(pose, affineOf(c.transform()));
    ShapeOutline outline = c.outline();
    bool finite = std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
                  std::isfinite(m.t.x) && std::isfinite(m.t.y) && std::isfinite(outline.radius) &&
                  std::isfinite(outline.center.x) && std::isfinite(outline.center.y);
    for (Vec2 v : outline.polygon) finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
    if (!finite) {
      outline = ShapeOutline{};  // no shape rather than a broken one
      m = Affine2{};
    }
    std::vector<float> sig{m.a, m.b, m.c, m.d, m.t.x, m.t.y, c.isTrigger ? 1.0f : 0.0f,
                           outline.circle ? 1.0f : 0.0f, outline.center.x, outline.center.y, outline.radius,
                           c.friction, c.bounciness};
    for (Vec2 v : outline.polygon) {
      sig.push_back(v.x);
      sig.push_back(v.y);
    }
    // The second, exact check works on the values the fixtures are built from. Its tolerance
    // absorbs the rounding of a pose recomputed while the body moves; otherwise the fixtures, and
    // with them the contacts, would be rebuilt over and over.
    if (sameSignature(sig, rt.signature)) return;
    rt.signature = std::move(sig);
    for (b2Fixture* f : rt.fixtures) rt.body->DestroyFixture(f);
    rt.fixtures.clear();
    std::vector<LocalShape> shapes = buildShapes(outline, m);
    // A zero scale (a hidden pop-up opening with a scale tween) is a normal state; a shape that is
    // unusable in itself is a scene error.
    if (shapes.empty() && !rt.warned_empty && buildShapes(outline, Affine2{}).empty()) {
      // Kept until the collider is removed from the world, so the warning comes once per enabling
      // and not on every rebuild.
      rt.warned_empty = true;
      log::warning("Physics2D: the " + std::string(c.typeName()) + " on " + c.gameObject()->path() +
                   " has no usable shape (too small or degenerate); it is not simulated");
    }
    for (const LocalShape& s : shapes) {
      b2FixtureDef def;
      b2CircleShape circle;
      b2PolygonShape poly;
      if (s.circle) {
        circle.m_p.Set(s.center.x, s.center.y);
        circle.m_radius = s.radius;
        def.shape = &circle;
      } else {
        std::vector<b2Vec2> pts;
        for (Vec2 v : s.polygon) pts.emplace_back(v.x, v.y);
        poly.Set(pts.data(), static_cast<int32>(pts.size()));
        def.shape = &poly;
      }
      // Only gives the fixtures their relative weights; sync scales the sum to the rigid body's
      // mass.
      def.density = 1;
      def.friction = std::isfinite(c.friction) ? std::max(0.0f, c.friction) : 0.4f;
      def.restitution = std::isfinite(c.bounciness) ? std::clamp(c.bounciness, 0.0f, 1.0f) : 0.0f;
      def.isSensor = c.isTrigger;
      def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
      // Box2D copies the shape and the definition, so both may live on the stack of this loop.
      rt.fixtures.push_back(rt.body->CreateFixture(&def));
    }
    if (rb) rb->rt_.mass_dirty = true;
  }

  // Compares the lengths first, since another number of polygon points is a change in itself.
  static bool sameSignature(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::fabs(a[i] - b[i]) > 1e-4f) return false;
    return true;
  }

  void detach(Collider2D& c) {
    auto& rt = c.rt_;
    if (rt.body) {
      for (b2Fixture* f : rt.fixtures) rt.body->DestroyFixture(f);
      // Only a static body made for this collider alone is destroyed; a rigid body's b2Body stays
      // for its other colliders.
      if (!rt.rigidbody) world_.DestroyBody(rt.body);
    }
    rt.fixtures.clear();
    rt.signature.clear();
    rt.body = nullptr;
    // Losing fixtures changes the mass distribution, so the rigid body is flagged before the link
    // to it is cut.
    if (rt.rigidbody) rt.rigidbody->rt_.mass_dirty = true;
    rt.rigidbody = nullptr;
  }

  // ---------------------------------------------------------------- step

  void step(float dt) {
    if (dt <= 0) return;
    sync();
    struct Moved {
      Rigidbody2D* r;
      b2Vec2 velocity;
    };
    std::vector<Moved> moved;
    for (Rigidbody2D* r : bodies_) {
      auto& rt = r->rt_;
      if (!rt.has_move || !rt.body) continue;
      rt.has_move = false;
      b2Body* b = rt.body;
      b2Vec2 target(rt.move_target.x, rt.move_target.y);
      b2Vec2 delta = target - b->GetPosition();
      // Box2D limits how far a body travels in one step, so a target close to or beyond that limit
      // cannot be reached by velocity and the body is placed there directly. Static bodies do not
      // move by velocity at all.
      if (b->GetType() == b2_staticBody || delta.Length() >= 0.95f * b2_maxTranslation) {
        b->SetTransform(target, b->GetAngle());
        b->SetAwake(true);
        continue;
      }
      // A velocity that lands the body on the target after this step's integration.
      b2Vec2 v = (1.0f / dt) * delta;
      if (b->GetType() == b2_dynamicBody) {
        // Box2D adds gravity and then divides by 1 + dt * damping, so both are undone in advance.
        // Moving 0.1 sideways with dt = 0.02 needs a speed of 5; under a gravity of -9.81 with no
        // damping, y starts at +0.196 and comes out as 0.
        v *= 1.0f + dt * b->GetLinearDamping();
        v -= (dt * b->GetGravityScale()) * world_.GetGravity();
      }
      // The speed made up for the move lasts for this step only; the body's own velocity is put
      // back afterwards, so it does not fly on past the target.
      moved.push_back({r, b->GetLinearVelocity()});
      b->SetLinearVelocity(v);
      b->SetAwake(true);
    }
    world_.Step(dt, 8, 3);
    for (auto& m : moved)
      if (m.r->rt_.body) m.r->rt_.body->SetLinearVelocity(m.velocity);
    // Transforms are written before the triggers are worked out, so listeners see the new
    // positions. Game code runs last, when no list of bodies or colliders is being walked.
    writeBack();
    updateTriggers();
  }

  void writeBack() {
    for (Rigidbody2D* r : bodies_) {
      b2Body* b = r->rt_.body;
      if (!b || b->GetType() == b2_staticBody) continue;
      Transform& tr = r->transform();
      Pose now = poseOf(tr);
      b2Vec2 p = b->GetPosition();
      float angle = b->GetAngle();
      // Unchanged values are not written, so a resting body does not mark its transform as
      // changed. The z position and the x and y angles are kept as the scene has them.
      if (std::fabs(now.position.x - p.x) > 1e-7f || std::fabs(now.position.y - p.y) > 1e-7f) {
        tr.setPosition({p.x, p.y, tr.position().z});
      }
      if (std::fabs(now.angle - angle) > 1e-6f) {
        Vec3 e = tr.eulerAngles();
        tr.setEulerAngles({e.x, e.y, angle * kRad2Deg});
      }
      // Marks the change as the simulation's own; without it the next syncBody would take it for a
      // move made by the game.
      r->rt_.written_version = tr.version();
    }
  }

  // ---------------------------------------------------------------- triggers

  using PairKey = std::pair<std::uint64_t, std::uint64_t>;
  // Handles and not pointers, because a pair is kept between steps and either collider may be
  // destroyed in the meantime.
  struct Pair {
    Handle<Collider2D> a, b;
  };

  // A pair counts if the colliders sit on different bodies, at least one is a trigger, at least
  // one has a rigid body and their layers are not set to ignore each other. Two static triggers
  // lying over each other report nothing.
  bool pairCounts(const Collider2D& a, const Collider2D& b) const {
    if (&a == &b || a.rt_.body == b.rt_.body) return false;
    if (!a.isTrigger && !b.isTrigger) return false;
    if (!a.rt_.rigidbody && !b.rt_.rigidbody) return false;
    return !ignored(a.gameObject()->layer(), b.gameObject()->layer());
  }

  void updateTriggers() {
    std::map<PairKey, Pair> now;
    for (Collider2D* c : colliders_) {
      if (!c->isTrigger) continue;
      for (b2Fixture* f : c->rt_.fixtures) {
        struct Query : b2QueryCallback {
          std::vector<b2Fixture*> hits;
          bool ReportFixture(b2Fixture* g) override {
            hits.push_back(g);
            return true;
          }
        } q;
        // The box query only finds candidates whose bounding boxes come near; b2TestOverlap below
        // decides on the real shapes.
        world_.QueryAABB(&q, f->GetAABB(0));
        for (b2Fixture* g : q.hits) {
          Collider2D* d = colliderOf(g);
          if (!d || !pairCounts(*c, *d)) continue;
          if (!b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, f->GetBody()->GetTransform(),
                             g->GetBody()->GetTransform()))
            continue;
          // The lower serial always comes first: colliders 7 and 3 give the key {3, 7} from either
          // side. Two triggers that find each other, or colliders with several fixtures, thus end
          // up as one entry, since emplace ignores a key that is already there.
          Collider2D* lo = c->rt_.serial < d->rt_.serial ? c : d;
          Collider2D* hi = lo == c ? d : c;
          now.emplace(PairKey{lo->rt_.serial, hi->rt_.serial}, Pair{lo, hi});
        }
      }
    }
    std::vector<Pair> exits, enters;
    for (auto& [key, pair] : pairs_)
      if (!now.count(key)) exits.push_back(pair);
    for (auto& [key, pair] : now)
      if (!pairs_.count(key)) enters.push_back(pair);
    // The new state is stored before any listener runs. A listener that disables a collider gets
    // into endPairsOf, which erases from pairs_, so the calls work from the separate exit and
    // enter lists.
    pairs_ = std::move(now);
    for (auto& p : exits) deliver(p, false);
    for (auto& p : enters) deliver(p, true);
  }

  void endPairsOf(Collider2D& c) {
    std::vector<Collider2D*> partners;
    // All pairs are taken out first and the partners are called afterwards, because a listener may
    // disable further colliders and change pairs_ itself.
    for (auto it = pairs_.begin(); it != pairs_.end();) {
      Collider2D* a = it->second.a.get();
      Collider2D* b = it->second.b.get();
      if (a && b && a != &c && b != &c) {
        ++it;
        continue;
      }
      // One side is `c` (or already gone): the surviving partner hears that the contact ended.
      if (a && a != &c) partners.push_back(a);
      if (b && b != &c) partners.push_back(b);
      it = pairs_.erase(it);
    }
    Handle<Collider2D> self(&c);
    for (Collider2D* other : partners) {
      Handle<Collider2D> ho(other);
      if (!ho) continue;
      // The collider may already be on its way out, with its handle empty, but the object is still
      // there during this call, so the partner is told all the same.
      notify(*other, c, false, /*other_may_be_dying=*/true);
      if (self) notify(c, *other, false, false);
    }
  }

  static void notify(Collider2D& self, Collider2D& other, bool enter, bool other_may_be_dying = false) {
    Handle<Collider2D> hs(&self), ho(&other);
    // The listeners are gathered as handles before the first call: one of them may add or destroy
    // components, which would upset a walk over the live list.
    std::vector<Handle<Component>> targets;
    auto collect = [&](GameObject* g) {
      if (!g) return;
      for (auto& comp : g->components())
        if (dynamic_cast<TriggerListener2D*>(comp.get())) targets.emplace_back(comp.get());
    };
    GameObject* own = self.gameObject();
    collect(own);
    // Lets a script next to the rigid body hear the triggers of colliders on child objects; the
    // comparison keeps an object that has both from being told twice.
    if (Rigidbody2D* rb = self.rt_.rigidbody; rb && rb->gameObject() != own) collect(rb->gameObject());
    auto otherValid = [&] { return static_cast<bool>(ho) || other_may_be_dying; };
    for (auto& t : targets) {
      Component* comp = t.get();
      // Checked again before each call, since an earlier listener may have disabled this one or
      // destroyed the other collider.
      if (!comp || !comp->isActiveAndEnabled() || !otherValid()) continue;
      auto* l = dynamic_cast<TriggerListener2D*>(comp);
      // An exception from one listener is logged, and the remaining listeners still get their
      // call.
      try {
        if (enter) l->onTriggerEnter2D(other);
        else l->onTriggerExit2D(other);
      } catch (const std::exception& e) {
        log::error(std::string("Physics2D: trigger call on ") + comp->gameObject()->path() + " threw: " + e.what());
      }
    }
    if (hs && otherValid()) (enter ? hs->entered_ : hs->exited_).invoke(other);
  }

  void deliver(const Pair& p, bool enter) {
    if (Collider2D* a = p.a.get(); a && p.b) notify(*a, *p.b, enter);
    // Both handles are looked up anew, because the calls made for the first side may have
    // destroyed either collider.
    if (Collider2D* b = p.b.get(); b && p.a) notify(*b, *p.a, enter);
  }

  // ---------------------------------------------------------------- queries

  std::vector<Collider2D*> collidersAt(Vec2 p, std::uint32_t mask, bool triggers) {
    // Takes in transforms moved since the last step, so the answer fits the scene as it is now.
    sync();
    struct Query : b2QueryCallback {
      std::vector<b2Fixture*> hits;
      bool ReportFixture(b2Fixture* g) override {
        hits.push_back(g);
        return true;
      }
    } q;
    b2AABB box;
    box.lowerBound.Set(p.x - 1e-4f, p.y - 1e-4f);
    box.upperBound.Set(p.x + 1e-4f, p.y + 1e-4f);
    world_.QueryAABB(&q, box);
    std::vector<Collider2D*> out;
    for (b2Fixture* f : q.hits) {
      Collider2D* c = colliderOf(f);
      if (!c || (!triggers && c->isTrigger) || !(mask & layerBit(c->gameObject()->layer()))) continue;
      // A collider split into triangles can be hit through several fixtures but is listed once.
      if (std::find(out.begin(), out.end(), c) != out.end()) continue;
      if (f->TestPoint(b2Vec2(p.x, p.y))) out.push_back(c);
    }
    // Smallest z first, then the collider enabled earlier. Physics2D::overlapPoint returns the
    // first entry, so this order decides which of several stacked colliders it reports.
    std::stable_sort(out.begin(), out.end(), [](Collider2D* a, Collider2D* b) {
      float za = a->transform().position().z, zb = b->transform().position().z;
      if (za != zb) return za < zb;
      return a->rt_.serial < b->rt_.serial;
    });
    return out;
  }

  std::optional<RaycastHit2D> raycast(Vec2 origin, Vec2 direction, float max_distance, std::uint32_t mask) {
    sync();
    float len = direction.length();
    // Written as !(max_distance > 0) so that NaN is refused along with zero and negative
    // distances.
    if (len < 1e-9f || !(max_distance > 0) || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return std::nullopt;
    Vec2 d = direction / len;
    // An infinite distance is allowed for the caller, but the end point handed to Box2D has to be
    // finite.
    float reach = std::min(max_distance, 1e6f);
    struct Cast : b2RayCastCallback {
      std::uint32_t mask;
      std::optional<RaycastHit2D> best;
      float reach;
      float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        Collider2D* c = colliderOf(f);
        if (!c || !(mask & layerBit(c->gameObject()->layer()))) return -1;  // ignore, go on
        // The fraction runs along a ray of length `reach`: 0.25 of a reach of 10 is a distance of
        // 2.5. Returning it cuts the ray there, so a later report is nearer and may replace this
        // one. Triggers are hit too.
        best = RaycastHit2D{c, {point.x, point.y}, {normal.x, normal.y}, fraction * reach};
        return fraction;  // look for nearer ones only
      }
    } cast;
    cast.mask = mask;
    cast.reach = reach;
    b2Vec2 p1(origin.x, origin.y), p2(origin.x + d.x * reach, origin.y + d.y * reach);
    world_.RayCast(&cast, p1, p2);
    return cast.best;
  }

  std::size_t colliderCount() const { return colliders_.size(); }

 private:
  static inline std::unique_ptr<PhysicsWorld2D> instance_;
  b2World world_;
  std::vector<Collider2D*> colliders_;
  std::vector<Rigidbody2D*> bodies_;
  std::map<PairKey, Pair> pairs_;
  std::array<std::array<bool, 32>, 32> ignore_{};
  std::uint64_t serial_ = 0;
};

}  // namespace detail

using detail::PhysicsWorld2D;

// ---------------------------------------------------------------- colliders

void Collider2D::onEnable() { PhysicsWorld2D::get().add(*this); }
// Uses existing() because components may be disabled after the world has gone at shut-down; get()
// would bring up a new one.
void Collider2D::onDisable() {
  if (auto* w = PhysicsWorld2D::existing()) w->remove(*this);
}

bool Collider2D::overlapPoint(Vec2 world) const {
  if (!rt_.registered) return false;
  // The sync changes only cached simulation state, hence the const_cast in a const question. It
  // also lets a collider answer before the first step has run.
  PhysicsWorld2D::get().syncOne(const_cast<Collider2D&>(*this));
  for (b2Fixture* f : rt_.fixtures)
    if (f->TestPoint(b2Vec2(world.x, world.y))) return true;
  return false;
}

Bounds2D Collider2D::bounds() const {
  // A disabled collider, like one without a usable shape further down, yields an empty box at the
  // object's position.
  if (!rt_.registered) {
    Vec2 p = transform().position().xy();
    return {p, p};
  }
  PhysicsWorld2D::get().syncOne(const_cast<Collider2D&>(*this));
  if (rt_.fixtures.empty()) {
    Vec2 p = transform().position().xy();
    return {p, p};
  }
  // Starts inside out, so the first point sets both corners. The box is measured from the
  // fixtures' own points, because the boxes Box2D keeps for its search are wider than the shapes.
  Bounds2D b{{1e30f, 1e30f}, {-1e30f, -1e30f}};
  auto grow = [&](b2Vec2 v, float r) {
    b.min = {std::min(b.min.x, v.x - r), std::min(b.min.y, v.y - r)};
    b.max = {std::max(b.max.x, v.x + r), std::max(b.max.y, v.y + r)};
  };
  for (b2Fixture* f : rt_.fixtures) {
    const b2Transform& xf = f->GetBody()->GetTransform();
    if (f->GetType() == b2Shape::e_circle) {
      auto* s = static_cast<const b2CircleShape*>(f->GetShape());
      grow(b2Mul(xf, s->m_p), s->m_radius);
    } else if (f->GetType() == b2Shape::e_polygon) {
      auto* s = static_cast<const b2PolygonShape*>(f->GetShape());
      for (int32 i = 0; i < s->m_count; ++i) grow(b2Mul(xf, s->m_vertices[i]), 0);
    }
  }
  return b;
}

// Looks through the hierarchy anew instead of reading rt_.rigidbody, which is only as recent as
// the last sync.
Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (!rt_.registered) return nullptr;
  return PhysicsWorld2D::get().rigidbodyFor(*this);
}

namespace {
// Hashes the bits of the float, so even a tiny change leads to a closer look; the signature's
// tolerance then decides whether the fixtures are rebuilt.
std::uint64_t mix(std::uint64_t h, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (h ^ bits) * 1099511628211ull;
}
std::uint64_t mix(std::uint64_t h, Vec2 v) { return mix(mix(h, v.x), v.y); }
constexpr std::uint64_t kKeySeed = 14695981039346656037ull;
}  // namespace

std::uint64_t BoxCollider2D::shapeKey() const { return mix(mix(kKeySeed, offset), size); }
std::uint64_t CircleCollider2D::shapeKey() const { return mix(mix(kKeySeed, offset), radius); }
std::uint64_t PolygonCollider2D::shapeKey() const {
  std::uint64_t h = mix(mix(kKeySeed, offset), static_cast<float>(points.size()));
  for (Vec2 p : points) h = mix(h, p);
  return h;
}

ShapeOutline BoxCollider2D::outline() const {
  // Corners run counter-clockwise from the lower left. A negative size on one axis reverses them,
  // which buildShapes puts right.
  Vec2 h{size.x * 0.5f, size.y * 0.5f};
  return {{{offset.x - h.x, offset.y - h.y}, {offset.x + h.x, offset.y - h.y}, {offset.x + h.x, offset.y + h.y},
           {offset.x - h.x, offset.y + h.y}}};
}

ShapeOutline CircleCollider2D::outline() const { return {{}, true, offset, radius}; }

ShapeOutline PolygonCollider2D::outline() const {
  ShapeOutline o;
  // The offset is added in the object's own space, so it turns and scales with the object.
  for (Vec2 p : points) o.polygon.push_back(p + offset);
  return o;
}

// ---------------------------------------------------------------- rigid bodies

void Rigidbody2D::onEnable() { PhysicsWorld2D::get().add(*this); }
void Rigidbody2D::onDisable() {
  if (auto* w = PhysicsWorld2D::existing()) w->remove(*this);
}

Vec2 Rigidbody2D::velocity() const {
  // A velocity still waiting for a body is reported first, so a value just set reads back. With no
  // body yet, an enabled component reports the speed it will start with.
  if (rt_.pending_velocity) return *rt_.pending_velocity;
  if (!rt_.body) return rt_.registered ? startVelocity : Vec2{};
  b2Vec2 v = rt_.body->GetLinearVelocity();
  return {v.x, v.y};
}

namespace {
bool finiteOr(Vec2 v, const Component& c, const char* what) {
  if (std::isfinite(v.x) && std::isfinite(v.y)) return true;
  log::warning(std::string("Physics2D: ignored a broken ") + what + " for the body of " + c.gameObject()->path());
  return false;
}
}  // namespace

void Rigidbody2D::setVelocity(Vec2 v) {
  if (!finiteOr(v, *this, "velocity")) return;
  if (rt_.body) {
    rt_.body->SetLinearVelocity(b2Vec2(v.x, v.y));
    rt_.body->SetAwake(true);
  } else {
    // Kept until syncBody has created the body; a later call before that replaces it.
    rt_.pending_velocity = v;
  }
}

float Rigidbody2D::angularVelocity() const {
  if (rt_.pending_angular_velocity) return *rt_.pending_angular_velocity;
  return rt_.body ? rt_.body->GetAngularVelocity() * kRad2Deg : 0.0f;
}

void Rigidbody2D::setAngularVelocity(float degrees_per_second) {
  if (rt_.body) {
    rt_.body->SetAngularVelocity(degrees_per_second * kDeg2Rad);
    rt_.body->SetAwake(true);
  } else {
    rt_.pending_angular_velocity = degrees_per_second;
  }
}

Vec2 Rigidbody2D::position() const {
  if (!rt_.body) return transform().position().xy();
  b2Vec2 p = rt_.body->GetPosition();
  return {p.x, p.y};
}

void Rigidbody2D::MovePosition(Vec2 target) {
  if (!finiteOr(target, *this, "target position")) return;
  // Only notes the target, which the next step carries out. Of several calls before that step the
  // last one counts.
  rt_.has_move = true;
  rt_.move_target = target;
}

void Rigidbody2D::wakeUp() {
  if (rt_.body) rt_.body->SetAwake(true);
}

// ---------------------------------------------------------------- world

Vec2 Physics2D::gravity() {
  b2Vec2 g = PhysicsWorld2D::get().world().GetGravity();
  return {g.x, g.y};
}
void Physics2D::setGravity(Vec2 g) { PhysicsWorld2D::get().world().SetGravity(b2Vec2(g.x, g.y)); }

Collider2D* Physics2D::overlapPoint(Vec2 world, std::uint32_t layer_mask) {
  // Triggers are included, here and in overlapPointAll.
  auto all = PhysicsWorld2D::get().collidersAt(world, layer_mask, true);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::overlapPointAll(Vec2 world, std::uint32_t layer_mask) {
  return PhysicsWorld2D::get().collidersAt(world, layer_mask, true);
}

std::optional<RaycastHit2D> Physics2D::raycast(Vec2 origin, Vec2 direction, float max_distance,
                                               std::uint32_t layer_mask) {
  return PhysicsWorld2D::get().raycast(origin, direction, max_distance, layer_mask);
}

void Physics2D::ignoreLayerCollision(int a, int b, bool ignore) { PhysicsWorld2D::get().setIgnored(a, b, ignore); }
bool Physics2D::getIgnoreLayerCollision(int a, int b) { return PhysicsWorld2D::get().ignored(a, b); }

void Physics2D::syncTransforms() { PhysicsWorld2D::get().sync(); }
void Physics2D::simulate(float dt) { PhysicsWorld2D::get().step(dt); }

// Gravity and the layer table live in the world, so they go with it: the next use starts with
// gravity (0, -9.81) and no ignored layers.
void Physics2D::reset() { PhysicsWorld2D::destroy(); }
std::size_t Physics2D::colliderCount() {
  auto* w = PhysicsWorld2D::existing();
  return w ? w->colliderCount() : 0;
}

}  // namespace eng

FB_ENUM_NAMES(eng::RigidbodyType2D, {eng::RigidbodyType2D::Dynamic, "Dynamic"},
              {eng::RigidbodyType2D::Kinematic, "Kinematic"}, {eng::RigidbodyType2D::Static, "Static"});

namespace eng {

// ---------------------------------------------------------------- registration


FB_COMPONENT(Collider2D, "Collider2D") {
  r.field("offset", &Collider2D::offset)
      .field("isTrigger", &Collider2D::isTrigger)
      .field("friction", &Collider2D::friction)
      .field("bounciness", &Collider2D::bounciness);
}
// The fields offset, isTrigger, friction and bounciness come from the "Collider2D" entry through
// inherit, here and for the other shapes.
FB_COMPONENT(BoxCollider2D, "BoxCollider2D") { r.inherit("Collider2D").field("size", &BoxCollider2D::size); }
FB_COMPONENT(CircleCollider2D, "CircleCollider2D") {
  r.inherit("Collider2D").field("radius", &CircleCollider2D::radius);
}
FB_COMPONENT(PolygonCollider2D, "PolygonCollider2D") {
  r.inherit("Collider2D").field("points", &PolygonCollider2D::points);
}
FB_COMPONENT(Rigidbody2D, "Rigidbody2D") {
  // The field named "velocity" fills startVelocity, which enters the simulation when the body is
  // created. A body that is disabled and enabled again therefore starts with it anew.
  r.field("bodyType", &Rigidbody2D::bodyType)
      .field("gravityScale", &Rigidbody2D::gravityScale)
      .field("mass", &Rigidbody2D::mass)
      .field("drag", &Rigidbody2D::drag)
      .field("angularDrag", &Rigidbody2D::angularDrag)
      .field("freezeRotation", &Rigidbody2D::freezeRotation)
      .field("velocity", &Rigidbody2D::startVelocity);
}

FB_ENGINE_MODULE(eng::EngineModule{"physics2d", 20,
                                   [](const EngineConfig&) {
                                     // Starts from an empty world even if an earlier use in the
                                     // same process left one behind; the second callback drops the
                                     // world again at the end.
                                     Physics2D::reset();
                                     Engine::addSystem(Phase::FixedStep, "physics2d",
                                                       [] { Physics2D::simulate(Time::fixedDeltaTime()); });
                                   },
                                   [] { Physics2D::reset(); }});

}  // namespace eng
