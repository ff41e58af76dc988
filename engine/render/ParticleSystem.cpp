/*
 * Simulates short-lived particles, draws them as one batch of textured quads, and spawns effect
 * objects from templates. Each update first moves and removes old particles, then emits new ones
 * from the rate and the burst list, and last checks whether the run has ended. Two flags carry the
 * state: after a stop both are set while the remaining particles live out their time, and the stop
 * action follows once none are left. A spawned effect has its systems started and a repeating
 * check that destroys it when none is alive.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"

namespace eng {

bool FieldCodec<ParticleBurst>::read(const nlohmann::json& j, ParticleBurst& out, LoadContext&) {
  if (!j.is_object()) return false;
  // Reading into a copy leaves `out` untouched when a number cannot be read; a missing key keeps
  // the value already there.
  ParticleBurst b = out;
  if (auto t = j.find("time"); t != j.end() && !readNumber(*t, b.time)) return false;
  if (auto c = j.find("count"); c != j.end() && !readNumber(*c, b.count)) return false;
  out = b;
  return true;
}

FB_COMPONENT(ParticleSystem, "ParticleSystem") {
  r.inherit("Renderer")
      .field("duration", &ParticleSystem::duration)
      .field("looping", &ParticleSystem::looping)
      .field("playOnAwake", &ParticleSystem::play_on_awake)
      .field("startLifetime", &ParticleSystem::start_lifetime)
      .field("startSpeed", &ParticleSystem::start_speed)
      .field("startSize", &ParticleSystem::start_size)
      .field("startRotation", &ParticleSystem::start_rotation)
      .field("angularVelocity", &ParticleSystem::angular_velocity)
      .field("startColor", &ParticleSystem::start_color)
      .field("endColor", &ParticleSystem::end_color)
      .field("endSize", &ParticleSystem::end_size)
      .field("gravity", &ParticleSystem::gravity)
      .field("rateOverTime", &ParticleSystem::rate)
      .field("bursts", &ParticleSystem::bursts)
      .field("maxParticles", &ParticleSystem::max_particles)
      .field("shape", &ParticleSystem::shape)
      .field("shapeAngle", &ParticleSystem::shape_angle)
      .field("shapeRadius", &ParticleSystem::shape_radius)
      .field("worldSpace", &ParticleSystem::world_space)
      .field("unscaledTime", &ParticleSystem::unscaled_time)
      .field("randomness", &ParticleSystem::randomness)
      .field("stopAction", &ParticleSystem::stop_action)
      .field("sprite", &ParticleSystem::sprite_ref)
      .method("Play", &ParticleSystem::play)
      .method("Stop", &ParticleSystem::stop)
      .method("Clear", &ParticleSystem::clear);
}

// An xorshift step followed by a multiply. The top 24 bits divided by 2^24 give a value from 0 up
// to but not including 1, which a float holds exactly. The state must not become zero, since the
// shifts would then keep it there.
float ParticleSystem::random01() {
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  return static_cast<float>((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / static_cast<float>(1 << 24);
}

void ParticleSystem::awake() {
  // Mixes in the object's index, so that systems with the same starting state but different
  // indexes get different numbers.
  rng_ ^= static_cast<std::uint64_t>(objectId().index) * 0x9E3779B97F4A7C15ull + 1;
}

void ParticleSystem::onEnable() {
  Renderer::onEnable();
  if (play_on_awake && !playing_) play();
}

// Ignored while the system is emitting. After a stop it begins a new run from time 0, and
// particles still alive stay.
void ParticleSystem::play() {
  if (playing_ && !stopped_emitting_) return;
  playing_ = true;
  stopped_emitting_ = false;
  time_ = 0;
  emit_accumulator_ = 0;
  next_burst_ = 0;
  finished_reported_ = false;
}

// This does not end the run: playing_ stays set until simulate finds no particles left, and the
// stop action is taken there.
void ParticleSystem::stop(bool clear_particles) {
  stopped_emitting_ = true;
  if (clear_particles) particles_.clear();
}

void ParticleSystem::emit(int count) {
  for (int i = 0; i < count; ++i) spawnOne();
}

void ParticleSystem::spawnOne() {
  if (static_cast<int>(particles_.size()) >= max_particles) return;
  // With randomness 0.2, a value of 10 lands between 8 and 12.
  auto jitter = [&](float v) { return v * (1 + randomness * (random01() * 2 - 1)); };
  Particle p{};
  float speed = jitter(start_speed);
  Vec3 dir{0, 1, 0};
  Vec3 offset{};
  switch (shape) {
    case ParticleShape::Cone: {
      // A shape_angle of 30 gives directions from 30 degrees left to 30 degrees right of straight
      // up.
      float a = (random01() * 2 - 1) * shape_angle * kDeg2Rad;
      dir = {std::sin(a), std::cos(a), 0};
      offset = {(random01() * 2 - 1) * shape_radius, 0, 0};
      break;
    }
    case ParticleShape::Circle: {
      float a = random01() * 2 * kPi;
      dir = {std::cos(a), std::sin(a), 0};
      offset = dir * (shape_radius * random01());
      break;
    }
    case ParticleShape::Point: {
      float a = random01() * 2 * kPi;
      dir = {std::cos(a), std::sin(a), 0};
      break;
    }
  }
  // World-space particles take the transform once, here, and stay behind when the object moves;
  // local ones take it at each draw and move along. The direction is only rotated, so the object's
  // scale does not change the speed in world space.
  if (world_space) {
    const Affine& m = transform().localToWorld();
    p.position = m.apply(offset);
    p.velocity = transform().rotation().rotate(dir) * speed;
  } else {
    p.position = offset;
    p.velocity = dir * speed;
  }
  p.age = 0;
  // A randomness above 1 can push the jittered value below zero, hence the lower limits for
  // lifetime and size.
  p.lifetime = std::max(0.01f, jitter(start_lifetime));
  p.size = std::max(0.0f, jitter(start_size));
  p.rotation = start_rotation;
  particles_.push_back(p);
}

void ParticleSystem::update() { simulate(unscaled_time ? Time::unscaledDeltaTime() : Time::deltaTime()); }

void ParticleSystem::simulate(float dt) {
  if (dt < 0) dt = 0;
  // Age and move the live particles.
  for (auto& p : particles_) {
    p.age += dt;
    // Velocity changes before position, so gravity already counts in this step's move.
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += angular_velocity * dt;
  }
  // Removing the dead before emitting frees their places under max_particles. Particles emitted
  // below are first aged and moved in the next step.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (playing_ && !stopped_emitting_) {
    float t0 = time_;
    time_ += dt;
    emit_accumulator_ += rate * dt;
    // Only whole particles are emitted and the rest is carried over: rate 10 and dt 0.25 give 2.5,
    // so 2 now and 0.5 kept.
    int n = static_cast<int>(emit_accumulator_);
    emit_accumulator_ -= static_cast<float>(n);
    emit(n);
    // Bursts due in (t0, time_], repeating every cycle when looping.
    while (true) {
      if (next_burst_ >= bursts.size()) {
        // Once every burst is handled and the cycle is over, both ends of the step move back by
        // one duration. With duration 5, the step 4.9..5.1 becomes -0.1..0.1, so a burst at time 0
        // fires again.
        if (looping && duration > 0 && time_ >= duration) {
          time_ -= duration;
          t0 -= duration;
          next_burst_ = 0;
          continue;
        }
        break;
      }
      const ParticleBurst& b = bursts[next_burst_];
      // Stopping at the first burst still ahead relies on the list being sorted by time.
      if (b.time > time_) break;
      if (b.time >= t0 || (t0 <= 0 && b.time <= 0)) emit(b.count);
      ++next_burst_;
    }
    if (!looping && time_ >= duration) stopped_emitting_ = true;
    if (looping && duration > 0 && bursts.empty())
      while (time_ >= duration) time_ -= duration;
  }
  if (playing_ && stopped_emitting_ && particles_.empty()) {
    playing_ = false;
    if (!finished_reported_) {
      finished_reported_ = true;
      if (stop_action == ParticleStopAction::Disable) gameObject()->setActive(false);
      else if (stop_action == ParticleStopAction::Destroy) GameObject::destroy(gameObject());
    }
  }
}

void ParticleSystem::draw(RenderContext& ctx) {
  if (particles_.empty()) return;
  const SpriteRef& sprite = sprite_ref ? sprite_ref : Sprite::dot();
  SDL_Texture* tex = sprite->image()->texture(ctx.renderer);
  if (!tex) return;
  const SpriteImage& img = *sprite->image();
  SDL_Rect reg = sprite->region();
  float u0 = static_cast<float>(reg.x) / img.width(), u1 = static_cast<float>(reg.x + reg.w) / img.width();
  float v0 = static_cast<float>(reg.y) / img.height(), v1 = static_cast<float>(reg.y + reg.h) / img.height();
  // A particle's size is its height; a region of 64 by 32 gives 2, so the quad is twice as wide as
  // high.
  float aspect = reg.h > 0 ? static_cast<float>(reg.w) / reg.h : 1.0f;
  const Affine& m = transform().localToWorld();
  auto& mesh = ctx.scratch;
  mesh.clear();
  for (const auto& p : particles_) {
    float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    float size = p.size * lerp(1.0f, end_size, t);
    SDL_Color c = draw::toSdlColor(lerp(start_color, end_color, t));
    if (c.a == 0 || size <= 0) continue;
    // Only the centre goes through the transform; the object's own scale and rotation do not
    // change the quad's size or turn.
    Vec3 centre = world_space ? p.position : m.apply(p.position);
    SDL_FPoint pc = ctx.project(centre);
    float hh = size * 0.5f * ctx.pixels_per_unit, hw = hh * aspect;
    float cs = std::cos(p.rotation * kDeg2Rad), sn = std::sin(p.rotation * kDeg2Rad);
    auto corner = [&](float x, float y) {
      // Screen y grows downwards: rotate counter-clockwise on screen.
      return SDL_FPoint{pc.x + x * cs - y * sn, pc.y - (x * sn + y * cs)};
    };
    // The lower corners take v1 because texture rows are counted downwards from the top.
    int a = mesh.addVertex(corner(-hw, -hh), c, {u0, v1});
    int b = mesh.addVertex(corner(-hw, hh), c, {u0, v0});
    int d = mesh.addVertex(corner(hw, hh), c, {u1, v0});
    int e = mesh.addVertex(corner(hw, -hh), c, {u1, v1});
    mesh.addQuad(a, b, d, e);
  }
  mesh.draw(ctx.renderer, tex);
}

GameObject* ParticleEffects::spawn(std::string_view path, Vec3 position, Vec3 euler_angles, GameObject* parent) {
  TemplateRef tmpl = Resources::loadTemplate(path);
  if (!tmpl) {
    log::error("ParticleEffects: no effect template \"" + std::string(path) + "\"");
    return nullptr;
  }
  GameObject* go = instantiate(tmpl, parent, position);
  if (!go) return nullptr;
  go->transform().setEulerAngles(euler_angles);
  auto systems = go->getComponentsInChildren<ParticleSystem>();
  // Systems that already started when they were enabled ignore this call.
  for (auto* ps : systems) ps->play();
  // A watcher destroys the copy once nothing is alive any more.
  if (!systems.empty()) {
    Handle<GameObject> h(go);
    auto* first = systems.front();
    // The callback holds a handle and not a pointer, since the object may be gone by the time it
    // runs. An effect without particle systems gets no such check and stays until something else
    // destroys it.
    first->invokeRepeating("effect-watch", 0.1, 0.1, [h] {
      GameObject* g = h.get();
      if (!g) return;
      bool alive = false;
      for (auto* ps : g->getComponentsInChildren<ParticleSystem>(true)) alive = alive || ps->isAlive();
      if (!alive) GameObject::destroy(g);
    });
  }
  return go;
}

}  // namespace eng
