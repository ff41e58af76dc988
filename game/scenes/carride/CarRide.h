#pragma once
// The car ride: the family drives to the party.
//
//   gee_g12_s1    in the car: Tessa talks, the car honks, everybody laughs; the next button leads on
//   gee_g12_s2    the ride (controller gee_g12): an endless road scrolls under the car; the child
//                 steers with the lane buttons or the finger to collect coins and boosts and to avoid
//                 blocks and puddles; one puddle breaks a wheel, which Dad and Ririre pump up again
//   gee_g12_s3    arrival: the car stops, everybody gets out and walks into the party
//
// Parts of the ride:
//   gee_g12          scrolls the two road segments, steers, ends the ride once
//   CarController    the car: what it drives into, speed changes, coins flying to the coin bar
//   RoadPart         one road segment; places its obstacles each time it wraps round
//   SimpleTimer      the countdown and the engine sound
//   WheelDialog      the repair with the foot pump; its pressure bar is the wake-up scenes' BedSlider
//   gee_jump_on_pump animation-event relay to the repair

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "game/flow/SceneScript.h"
#include "game/scenes/flags/Flags.h"
#include "game/scenes/wakeup/WakeUp.h"

namespace game {

class CarController;
class RoadPart;
class SimpleTimer;
class WheelDialog;

// Puts every renderer below `root` on `layer` (characters getting in and out of the car).
void SetSortingLayer(eng::GameObject* root, const std::string& layer);

// ---------------------------------------------------------------- in the car

class gee_g12_s1 : public SceneScript<gee_g12_s1> {
 public:
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim, Hippo_mama_anim, Hippo_papa_anim, car;
  std::vector<std::string> arr1{"CAR_Horn", "||0.2", "CAR_Horn"};
  eng::Handle<NextButton> next_button;  // leads on to the ride once the script is over
  bool finished = false;

  void TessaTalks();
  void Honk();
  void AllLaugh();
  void Finish();

 protected:
  void start() override;
};

// ---------------------------------------------------------------- the ride

class gee_g12 : public SceneScript<gee_g12> {
 public:
  eng::Handle<CarController> car_controller;
  eng::Handle<RoadPart> road_part_1_script, road_part_2_script;
  eng::Handle<eng::GameObject> road_part_1, road_part_2;
  eng::Handle<WheelDialog> wheeleDialog;
  eng::Handle<SimpleTimer> timerScript;
  eng::Handle<eng::GameObject> car_trns;
  eng::Handle<eng::GameObject> up_button, down_button;
  int car_y_pos_id = 1;
  bool isGameOver = false;
  eng::Handle<eng::Camera> cam;

  bool steering = true;  // touch steering (off during the repair)
  int ride_ends = 0;     // how often the ride was ended (it must be once)

  void ChangeCarYPos(std::string direction);
  void LoadNextLevelButton();
  void HideCar();
  void WheelFixSequence();
  void SetSteering(bool on) {
    steering = on;
    if (!on) steer_held_ = false;
  }

  void DriveIn();
  void LeaveRide();

 protected:
  void start() override;
  void onEnable() override;
  void update() override;

 private:
  void SteerTo(float world_y);
  void FollowFinger(float dt);
  void ScrollSegment(RoadPart& part, eng::GameObject& self, const eng::GameObject& other, float dt);
  eng::tween::Tween steer_;
  float steer_goal_ = 0;     // where the finger is
  bool steer_held_ = false;  // a finger steers the car
};

// The car: what it drives into, its speed, the coins it collects.
class CarController : public eng::Component, public eng::TriggerListener2D {
 public:
  eng::Handle<eng::GameObject> canv;  // the race canvas; its children 0 and 1 are the lane buttons
  float current_car_speed = 0;
  float min_car_speed = 5, max_car_speed = 10;
  std::string block_particles, water_particles;  // effect templates
  eng::Handle<eng::Animator> anim;
  eng::tween::Tween seq;
  eng::Handle<eng::Camera> _camera;
  eng::Handle<eng::ui::Slider> slider;
  eng::Handle<eng::GameObject> slider_trns;
  eng::Vec2 coins_target_pos{};
  eng::Handle<WheelDialog> wheelScript;
  eng::Handle<SimpleTimer> timerScript;
  eng::Handle<eng::ParticleSystem> moneyParticles;
  bool isBreakingWheel = false;

  int coins = 0;        // coins that reached the bar
  int wheel_breaks = 0;

  void onTriggerEnter2D(eng::Collider2D& other) override;
  void FixedWheel();
  void BreakingWheel();
  void ShowWaterSplash(eng::Vec3 where);
  void PlaceCoinTarget();

 protected:
  void start() override;

 private:
  void Crash(eng::GameObject& block);
  void Splash(eng::GameObject& puddle);
  void Boost();
  void GetCoin(eng::GameObject& coin);
  void ShowStars(eng::Handle<eng::GameObject> coin);
  void StopAndFix();
  void ChangeSpeed(float to, float seconds);
  void SetLaneButtons(bool interactable);
  eng::BoxCollider2D* sensor() const;
};

// One road segment; its children are the obstacles placed on it.
class RoadPart : public eng::Component {
 public:
  float road_size = 20;
  int obstacles_count = 6;
  float goodObjectSpawnChance = 0.5f;
  float distance_between_obstacles = 0;
  float start_obstacle_pos = 0;
  std::vector<std::string> bad_obstacles, good_obstacles;  // templates
  std::vector<eng::Handle<eng::GameObject>> current_obstacles;
  bool fillOnStart = false;  // the segment ahead of the car at the start has obstacles at once

  void Regenerate();
  void Forget(const eng::GameObject* obstacle);  // a coin leaves the segment when collected
  std::size_t placed() const;

 protected:
  void start() override;

 private:
  void Place(const std::vector<std::string>& kinds, int slot);
};

// The countdown; the engine sound repeats while it runs.
class SimpleTimer : public eng::Component {
 public:
  float targetTime = 60;
  bool pause = false;
  bool stopped = false;  // reached 0

  void PauseTimer();
  void ResumeTimer();
  float GetTargerTime() const { return targetTime; }

 protected:
  void start() override;
  void update() override;

 private:
  void StartEngine();
};

// The repair: Tessa and Dad talk, Ririre and Dad go to the pump, the child pumps the wheel up.
class WheelDialog : public eng::Component {
 public:
  static inline eng::Handle<WheelDialog> instance;

  eng::Handle<eng::Animator> tessa, gee, dad;
  eng::Handle<eng::GameObject> geeTr, dadTr;
  eng::Handle<eng::GameObject> forRace;  // race canvas (children 0 and 1: lane buttons; a canvas group)
  eng::Handle<eng::Camera> cam;
  bool isJumping = false;
  int pressure = 0;
  bool isPump = false;
  bool miniGame = false;
  eng::Handle<BedSlider> bed_slider;
  eng::Handle<eng::GameObject> pumpButton;
  eng::Handle<CarController> carScript;
  eng::Handle<eng::SpriteRenderer> wheelSprite;
  std::vector<std::string> wheelsSprite;  // flat, low, half, full
  eng::Handle<eng::GameObject> pump;      // the foot pump, out only during the repair

  bool pumpShown = false;      // strokes count only once the pump button is up
  bool continuePending = false;  // the bar filled before Dad reached the pump
  int strokes = 0;
  int stage = 0;               // 0 idle, 1..3 the dialog steps, 4 pumping, 5 walking back

  void SetBadWheel();
  void Stage1();
  void Stage2();
  void Stage3();
  void TessaSay_1();
  void StartJumping();
  void GeeJumpToBed() { TessaSay_1(); }
  void TapOnBed();
  void ReleaseJump();
  void ContinueGame();
  void MoveToCar();

 protected:
  void awake() override;
  void onEnable() override;
  void onDestroy() override;
  void update() override;

 private:
  void HideCanvasPart(float overTime, float from, float to, bool zoom);
  eng::Routine HideCanvasRoutine(float overTime, float from, float to, bool zoom);
  eng::Routine CameraZoom(float overTime, float from, float to, float y);
  void SetLaneButtons(bool interactable);
  void SetCarBodyCollider(bool on);
};

// Ririre's pump animation events.
class gee_jump_on_pump : public eng::Component {
 public:
  void Jump();
  void ReleaseJump();
};

// ---------------------------------------------------------------- arrival

class gee_g12_s3 : public SceneScript<gee_g12_s3> {
 public:
  eng::Handle<eng::GameObject> Tessa, Ririre, Hippo_mama, Hippo_papa, car;
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim, Hippo_mama_anim, Hippo_papa_anim, car_anim;

  void GetOut();
  void RirireSpeaks();
  void AllGo();
  void LoadNextScene();

 protected:
  void start() override;
};

}  // namespace game
