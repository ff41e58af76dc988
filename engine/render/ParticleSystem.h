#pragma once
// Particle effects: an emitter with a rate over time and bursts, a lifetime, a start speed within a
// cone or circle, gravity, and colour and size over the particle's life, drawn with a sprite.
// Effects are templates (resources) holding particle systems; ParticleEffects::spawn copies one at
// a pose and destroys the copy when all its particles are gone.

#include <optional>
#include <string_view>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace eng {

struct ParticleBurst {
  float time = 0;  // seconds after the start of each cycle
  int count = 10;
};

template <>
struct FieldCodec<ParticleBurst> {
  // {"time": 0, "count": 10}
  static bool read(const nlohmann::json& j, ParticleBurst& out, LoadContext&);
};

enum class ParticleShape { Cone, Circle, Point };
enum class ParticleStopAction { None, Disable, Destroy };

class ParticleSystem : public Renderer {
 public:
  void play();
  // Stops emitting; live particles finish their lives (or vanish with `clear`).
  void stop(bool clear = false);
  void clear() { particles_.clear(); }
  void emit(int count);
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && !stopped_emitting_; }
  // Playing or still has live particles.
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Advances the simulation (the frame update calls it with the frame's time).
  void simulate(float dt);

  void draw(RenderContext& ctx) override;

  // Editor fields.
  float duration = 1;
  bool looping = true;
  bool play_on_awake = true;
  float start_lifetime = 1;
  float start_speed = 2;
  float start_size = 0.3f;
  float start_rotation = 0;   // degrees
  float angular_velocity = 0; // degrees per second
  Color start_color = Color::white();
  Color end_color = Color::white();  // colour over the lifetime, from start_color
  float end_size = 1;                // size multiplier at the end of the lifetime
  float gravity = 0;                 // world units per second squared, downwards
  float rate = 10;                   // particles per second while emitting
  std::vector<ParticleBurst> bursts;
  int max_particles = 1000;
  ParticleShape shape = ParticleShape::Cone;
  float shape_angle = 25;   // cone half-angle in degrees (around the object's up axis)
  float shape_radius = 0.1f;
  bool world_space = true;  // particles stay where they were emitted when the object moves
  bool unscaled_time = false;
  float randomness = 0.2f;  // +- fraction of speed, lifetime and size
  ParticleStopAction stop_action = ParticleStopAction::None;
  SpriteRef sprite_ref;

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;

 private:
  struct Particle {
    Vec3 position, velocity;
    float age, lifetime, size, rotation;
  };
  void spawnOne();
  std::vector<Particle> particles_;
  bool playing_ = false, stopped_emitting_ = false;
  float time_ = 0, emit_accumulator_ = 0;
  std::size_t next_burst_ = 0;
  std::uint64_t rng_ = 0x2545F4914F6CDD1Dull;  // particles have their own random source
  float random01();
  bool finished_reported_ = false;
};

class ParticleEffects {
 public:
  // Copies the effect template at `path` (for example "Effects/karandash") at the pose and plays
  // every particle system in it; the copy is destroyed once every system has finished.
  // nullptr (logged) when the template is missing.
  static GameObject* spawn(std::string_view path, Vec3 position, Vec3 euler_angles = {}, GameObject* parent = nullptr);
};

}  // namespace eng

FB_ENUM_NAMES(eng::ParticleShape, {eng::ParticleShape::Cone, "Cone"}, {eng::ParticleShape::Circle, "Circle"},
              {eng::ParticleShape::Point, "Point"});
FB_ENUM_NAMES(eng::ParticleStopAction, {eng::ParticleStopAction::None, "None"},
              {eng::ParticleStopAction::Disable, "Disable"}, {eng::ParticleStopAction::Destroy, "Destroy"});
