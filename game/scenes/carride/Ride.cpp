// gee_g12_s2: the ride. The road scrolls, the child steers, and the ride ends once: at the tenth
// coin or when the countdown runs out, whichever comes first.

#include <algorithm>
#include <cmath>
#include <sstream>

#include "audio/Platform.h"
#include "audio/toggle/LanguageAudio.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/input/Gestures.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/carride/CarRide.h"

namespace game {

namespace tw = eng::tween;
using tw::Ease;

namespace {

// Formats a vector for the log lines of PlaceCoinTarget.
std::string str(eng::Vec3 v) {
  std::ostringstream o;
  o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return o.str();
}

}  // namespace

// Moves the renderers found under root together, so a figure built of several sprites doesn't end
// up split between layers. Null is accepted, which lets callers pass the result of a handle's
// get() straight in.
void SetSortingLayer(eng::GameObject* root, const std::string& layer) {
  if (!root) return;
  for (auto* r : root->getComponentsInChildren<eng::Renderer>(true)) r->setSortingLayerName(layer);
}

// ---------------------------------------------------------------- gee_g12

void gee_g12::start() {
  // Lane 1 is the row at y = -1 in the formula of ChangeCarYPos; FixedWheel brings the car back to
  // the same lane.
  car_y_pos_id = 1;
  if (auto* w = wheeleDialog.get()) cam = w->cam;
  if (auto* c = car_controller.get()) c->current_car_speed = c->min_car_speed;
  Step("DriveIn", 0.4, &gee_g12::DriveIn);
}

void gee_g12::DriveIn() {
  tw::moveX(car_trns, -4.27f, 2);
  Say("hp-52");
}

// Touch start and touch held share one handler, so a finger that is already down when steering
// comes back on takes the car without a new touch. The handler just stores the goal; FollowFinger
// moves the car from update, and the release hands the last goal to SteerTo.
void gee_g12::onEnable() {
  SceneScript<gee_g12>::onEnable();
  auto steer = [this](const eng::TouchEvent& e) {
    if (!steering) return;
    steer_goal_ = std::clamp(e.world.y, -3.5f, 0.0f);
    if (!steer_held_) steer_.kill();  // a lane move or the last swing gives way to the finger
    steer_held_ = true;
  };
  eng::gestures::onTouchStart(this, steer);
  eng::gestures::onTouchHeld(this, steer);
  eng::gestures::onTouchEnd(this, [this](const eng::TouchEvent&) {
    if (!steer_held_) return;
    steer_held_ = false;
    if (steering) SteerTo(steer_goal_);
  });
}

// While the finger is down the car is moved there in 0.7 s with OutBack (overshoot 2) from wherever
// it is, again every frame: that is a smooth chase at the ease's starting speed, (2 + 3) / 0.7 of the
// distance per second. When the finger lifts, the last such move plays out, swing and all.
void gee_g12::FollowFinger(float dt) {
  auto* car = car_trns.get();
  if (!car || !steer_held_ || !steering) return;
  // The rate is about 7.14 per second. At dt = 1/60 the car covers 1 - exp(-0.119), some 11 % of
  // the remaining distance. The exponential keeps the chase the same at any frame rate: two half
  // steps leave the same rest as one whole step, and a long frame can't overshoot the goal.
  constexpr float kRate = (2.0f + 3.0f) / 0.7f;
  eng::Vec3 p = car->transform().position();
  p.y += (steer_goal_ - p.y) * (1 - std::exp(-kRate * dt));
  car->transform().setPosition(p);
}

void gee_g12::SteerTo(float world_y) {
  auto* car = car_trns.get();
  if (!car) return;
  const float y = std::clamp(world_y, -3.5f, 0.0f);
  steer_.kill();
  // The ease swings past the target; the swing stays on the road too.
  eng::Handle<eng::GameObject> h(car);
  // The tween reads and writes y alone, so a tween of x, such as the drive in, goes on
  // undisturbed. Both lambdas hold a handle, as the car may be destroyed within the 0.7 s.
  steer_ = tw::value(
               car, [h] { return h ? h->transform().position().y : 0.0f; },
               [h](float v) {
                 if (!h) return;
                 eng::Vec3 p = h->transform().position();
                 p.y = std::clamp(v, -3.5f, 0.0f);
                 h->transform().setPosition(p);
               },
               y, 0.7f)
               .ease(Ease::OutBack, 2);
}

// Any direction other than "up" means down. At the top or bottom lane the number stays put and the
// car is sent to the same lane again.
void gee_g12::ChangeCarYPos(std::string direction) {
  if (direction == "up") {
    if (car_y_pos_id > 0) --car_y_pos_id;
  } else if (car_y_pos_id < 3) {
    ++car_y_pos_id;
  }
  auto* car = car_trns.get();
  if (!car) return;
  // The button takes over from the finger: without this FollowFinger would go on pulling the car
  // to the old goal against the tween.
  steer_held_ = false;
  steer_.kill();
  // Lanes 0 to 3 lie at y = 0.2, -1, -2.2 and -3.4; for lane 2 that is -(1.2 * 2 - 0.2) = -2.2.
  steer_ = tw::moveY(car, -(1.2f * static_cast<float>(car_y_pos_id) - 0.2f), 0.3f).ease(Ease::OutBack, 2);
}

void gee_g12::update() {
  auto* c = car_controller.get();
  auto *p1 = road_part_1_script.get(), *p2 = road_part_2_script.get();
  auto *g1 = road_part_1.get(), *g2 = road_part_2.get();
  // ScrollSegment uses car_controller without a check of its own, so this test has to come before
  // the calls.
  if (!c || !p1 || !p2 || !g1 || !g2) return;
  const float dt = eng::Time::deltaTime();
  FollowFinger(dt);
  ScrollSegment(*p1, *g1, *g2, dt);
  ScrollSegment(*p2, *g2, *g1, dt);
  // With less than 45 s left, good obstacles become likelier. The chance is read in Regenerate, so
  // what already lies on the road stays and the change shows from the next refill of a segment.
  if (auto* t = timerScript.get(); t && t->GetTargerTime() < 45) {
    p1->goodObjectSpawnChance = 0.9f;
    p2->goodObjectSpawnChance = 0.9f;
  }
}

// Moves one road segment to the left and, once it has gone a full road_size past the origin, puts
// it behind the other one and refills it. Worked for the first call in update with road_size 20,
// speed 6 and dt 0.02: a step is 0.12, so -19.9 becomes -20.02 and wraps. With the other segment
// at 0.1 the new x is 20 + 0.1 - 0.12 = 19.98; the other then moves to -0.02, and the gap is 20
// again.
void gee_g12::ScrollSegment(RoadPart& part, eng::GameObject& self, const eng::GameObject& other, float dt) {
  const float speed = car_controller->current_car_speed;
  eng::Vec3 p = self.transform().position();
  p.x -= dt * speed;
  const bool wrapped = p.x <= -part.road_size;
  if (wrapped) p.x = part.road_size + other.transform().position().x - dt * speed;
  self.transform().setPosition(p);
  if (wrapped) part.Regenerate();
}

// Reached from ShowStars when the coin bar is full and from SimpleTimer::update when the time is
// up. The flag is set before anything else, since the obstacle reactions, the road refill and the
// wheel repair all test it.
void gee_g12::LoadNextLevelButton() {
  if (isGameOver) return;  // the ride ends once: later calls change nothing
  isGameOver = true;
  ++ride_ends;
  HideCar();
  if (up_button) up_button->setActive(false);
  if (down_button) down_button->setActive(false);
}

void gee_g12::HideCar() {
  auto* car = car_trns.get();
  if (!car) return;
  if (auto* c = car_controller.get()) {
    // With its collider off the car sets off no more obstacles on the way out.
    if (auto* box = car->getComponent<eng::BoxCollider2D>()) box->setEnabled(false);
    c->isBreakingWheel = false;
  }
  steering = false;
  // Stops the steering and a move to the repair spot that may still run; they would otherwise pull
  // at the car while it drives off. The kill must come before the new tween, which has the same
  // target.
  tw::killTarget(car);
  tw::moveX(car, 14.27f, 2).onComplete([this] { Step("LeaveRide", 0.4, &gee_g12::LeaveRide); });
}

void gee_g12::LeaveRide() { GoNext(Zell::Scenes::gee_g12_s3, {"Gee_g4"}); }

void gee_g12::WheelFixSequence() {
  // The ride can end while the car is still rolling to its repair spot; the dialog must not open
  // then.
  if (isGameOver) return;
  if (auto* w = wheeleDialog.get()) w->Stage1();
}

// ---------------------------------------------------------------- CarController

eng::BoxCollider2D* CarController::sensor() const { return getComponent<eng::BoxCollider2D>(); }

void CarController::start() {
  anim = getComponent<eng::Animator>();
  // The canvas is laid out in the first frame: the target is taken once it is.
  invoke("PlaceCoinTarget", 0, [this] { PlaceCoinTarget(); });
}

// Finds the world point that collected coins fly to: the centre of the slider, taken through the
// root canvas to the screen and from there through the camera into the world. Corners 0 and 2 are
// opposite, so their mean is the centre: (2, 4) and (6, 6) give (4, 5). If any part is missing,
// coins_target_pos keeps its earlier value.
void CarController::PlaceCoinTarget() {
  auto* s = slider_trns.get();
  auto* cam = _camera.get();
  if (!s || !cam) return;
  auto* rect = s->getComponent<eng::ui::RectTransform>();
  auto* canvas = s->getComponentInParent<eng::ui::Canvas>();
  if (!rect || !canvas) return;
  auto corners = rect->worldCorners();
  eng::Vec3 centre = (corners[0] + corners[2]) * 0.5f;
  eng::ui::Canvas* root = canvas->rootCanvas() ? canvas->rootCanvas() : canvas;
  eng::Vec2 screen = root->worldToScreen(centre);
  eng::Vec3 world = cam->screenToWorldPoint({screen.x, screen.y, 0});
  eng::log::info("slider.transform.position= " + str({screen.x, screen.y, 0}));
  coins_target_pos = {world.x, world.y};
  eng::log::info("coins_target_pos= " + str({world.x, world.y, 0}));
}

// One speed change runs at a time: the earlier one is killed first, or two tweens would write
// current_car_speed in the same frame. The new one starts from the present speed, so Crash and
// Splash set their low speed before they call this.
void CarController::ChangeSpeed(float to, float seconds) {
  seq.kill();
  seq = tw::value(
      this, [this] { return current_car_speed; }, [this](float v) { current_car_speed = v; }, to, seconds);
}

void CarController::onTriggerEnter2D(eng::Collider2D& other) {
  // While the wheel is breaking, or being repaired, further contacts count for nothing.
  if (isBreakingWheel) return;
  eng::GameObject* go = other.gameObject();
  if (!go) return;
  // The kind of obstacle is told by object name alone, with the "(Clone)" ending of an
  // instantiated template. After a template is renamed its objects match no branch and have no
  // effect; laneOfNextCoin compares the coin's name too.
  const std::string& n = go->name();
  if (n == "block_1(Clone)" || n == "block_2(Clone)" || n == "block_3(Clone)") Crash(*go);
  else if (n == "water_1(Clone)") Splash(*go);
  else if (n == "water_2(Clone)") {
    // Practically always: only a draw of exactly 0 spares the wheel. A ride that has ended breaks nothing.
    const bool over = gee_g12::instance && gee_g12::instance->isGameOver;
    if (eng::Random::range(0.0f, 1.0f) > 0 && !over) {
      BreakingWheel();
      // A handle is kept for the half second, since the puddle may be destroyed by a refill of its
      // segment before the splash shows.
      invoke("ShowWaterSplash", 0.5, [this, at = eng::Handle<eng::GameObject>(go)] {
        if (auto* p = at.get()) ShowWaterSplash(p->transform().position());
      });
    } else {
      Splash(*go);
    }
  } else if (n == "piastre(Clone)") {
    SceneScriptBase::Effect("moneta");
    GetCoin(*go);
    if (auto* p = moneyParticles.get()) {
      p->play();
      tw::delayedCall(this, 1, [h = moneyParticles] {
        if (auto* live = h.get()) live->stop();
      });
    }
  } else if (n == "sped_boost(Clone)") {
    Boost();
  }
}

// The car drops to speed 1 and climbs back to min_car_speed in 2 s. After the end of the ride the
// running speed change is still stopped, but the speed is left as it is.
void CarController::Crash(eng::GameObject& block) {
  SceneScriptBase::Effect("bamper");
  seq.kill();
  if (auto* a = anim.get()) a->setTrigger("crached");
  if (!(gee_g12::instance && gee_g12::instance->isGameOver)) {
    current_car_speed = 1;
    ChangeSpeed(min_car_speed, 2);
  }
  if (!block_particles.empty())
    eng::ParticleEffects::spawn(block_particles, block.transform().position(), block.transform().eulerAngles());
  // The block leaves the list of its road part before it is destroyed, so current_obstacles keeps
  // no dead entry.
  if (auto* part = block.parent() ? block.parent()->getComponent<RoadPart>() : nullptr) part->Forget(&block);
  eng::GameObject::destroy(&block);
}

// Softer than Crash: the speed falls to 4 and recovers in 2 s. The puddle is neither forgotten nor
// destroyed; it scrolls on with its segment until the refill.
void CarController::Splash(eng::GameObject& puddle) {
  if (auto* a = anim.get()) a->setTrigger("collide_with_obstacle");
  seq.kill();
  if (!(gee_g12::instance && gee_g12::instance->isGameOver)) {
    current_car_speed = 4;
    ChangeSpeed(min_car_speed, 2);
  }
  invoke("ShowWaterSplash", 0.5, [this, at = eng::Handle<eng::GameObject>(&puddle)] {
    if (auto* p = at.get()) ShowWaterSplash(p->transform().position());
  });
}

// The splash rises where the puddle is now (it has scrolled on under the car by then).
void CarController::ShowWaterSplash(eng::Vec3 where) {
  if (!water_particles.empty()) eng::ParticleEffects::spawn(water_particles, where);
}

// The whole boost lasts 7.5 s: 0.5 up, 4 at the top and 3 back down. It is held in seq as one
// sequence, so a crash, a puddle or another boost ends it at whatever point it has reached.
void CarController::Boost() {
  seq.kill();
  if (gee_g12::instance && gee_g12::instance->isGameOver) return;
  auto get = [this] { return current_car_speed; };
  auto set = [this](float v) { current_car_speed = v; };
  seq = tw::sequence()
            .append(tw::value(this, get, set, max_car_speed, 0.5f))
            .append(tw::value(this, get, set, max_car_speed, 4))  // holds the top speed
            .append(tw::value(this, get, set, min_car_speed, 3));
}

// The coin is taken off its road part first, while parent() still leads there. Off the list and
// without a parent, it neither scrolls with the road nor gets destroyed by Regenerate in
// mid-flight.
void CarController::GetCoin(eng::GameObject& coin) {
  if (auto* part = coin.parent() ? coin.parent()->getComponent<RoadPart>() : nullptr) part->Forget(&coin);
  coin.setParent(nullptr, true);
  // Stops the flying coin from touching the car again and being collected twice.
  for (auto* c : coin.getComponents<eng::Collider2D>()) c->setEnabled(false);
  SetSortingLayer(&coin, "Layer_5");
  tw::scale(coin, 0.5f, 0.5f);
  eng::Handle<eng::GameObject> h(&coin);
  tw::move(coin, {coins_target_pos.x, coins_target_pos.y, 0}, 1).onComplete([this, h] { ShowStars(h); });
}

// Coins count on landing, one second after the touch. Each adds 10 to the bar, so from an empty
// bar the tenth reaches 100 and ends the ride. Coins that land after the end still count here, but
// the second call to LoadNextLevelButton returns at once.
void CarController::ShowStars(eng::Handle<eng::GameObject> coin) {
  if (auto* c = coin.get()) eng::GameObject::destroy(c);
  ++coins;
  auto* s = slider.get();
  if (!s) return;
  s->setValue(s->value() + 10);
  if (s->value() >= 100)
    if (auto* g = gee_g12::instance.get()) g->LoadNextLevelButton();
}

// The lane buttons are expected to be the first two children of canv.
void CarController::SetLaneButtons(bool interactable) {
  auto* c = canv.get();
  if (!c) return;
  for (std::size_t i = 0; i < 2; ++i)
    if (auto* child = c->child(i))
      if (auto* b = child->getComponent<eng::ui::Selectable>()) b->setInteractable(interactable);
}

// Takes control away from the child and brings the car to the repair spot. Timer, buttons,
// steering and collider all go off here and come back in FixedWheel or at the end of the dialog;
// what is added here needs its counterpart there.
void CarController::BreakingWheel() {
  ++wheel_breaks;
  if (auto* t = timerScript.get()) t->PauseTimer();
  SetLaneButtons(false);
  if (auto* g = gee_g12::instance.get()) g->SetSteering(false);
  isBreakingWheel = true;
  seq.kill();
  if (auto* a = anim.get()) a->setTrigger("car_move_idle_break");
  // The speed takes 3 s to reach 0 while the car is at its spot after 2 s, so the road still rolls
  // for a second when StopAndFix runs.
  ChangeSpeed(0, 3);
  if (auto* box = sensor()) box->setEnabled(false);
  tw::killTarget(gameObject());  // the steering
  tw::move(gameObject(), {-1, 1.37f, 0}, 2).onComplete([this] { StopAndFix(); });
}

void CarController::StopAndFix() {
  if (auto* w = wheelScript.get()) w->SetBadWheel();
  if (auto* a = anim.get()) {
    a->setTrigger("car_idle");
    // The animator stays off during the repair; FixedWheel has to enable it before it sets its own
    // trigger.
    a->setEnabled(false);
  }
  if (auto* g = gee_g12::instance.get()) g->WheelFixSequence();
}

// Called by the wheel dialog when Dad is back at the car. The countdown goes on at once, but
// collider and steering wait for the end of the 1 s move, so the car can't hit anything or be
// steered on its way back to the road.
void CarController::FixedWheel() {
  isBreakingWheel = false;
  seq.kill();
  auto* g = gee_g12::instance.get();
  if (g && g->isGameOver) return;  // the car has driven off already
  if (auto* t = timerScript.get()) t->ResumeTimer();
  if (auto* a = anim.get()) {
    a->setEnabled(true);
    a->setTrigger("exit");
  }
  // Back on the road in lane 1, so the lane buttons go on from there.
  if (g) g->car_y_pos_id = 1;
  tw::move(gameObject(), {-1, -1, 0}, 1).ease(Ease::Linear).onComplete([this] {
    if (auto* box = sensor()) box->setEnabled(true);
    if (auto* live = gee_g12::instance.get()) live->SetSteering(true);
  });
  // seq was killed above, so this speed holds until the next obstacle changes it.
  current_car_speed = 6;
}

// ---------------------------------------------------------------- RoadPart

void RoadPart::start() {
  // Spreads the slots evenly about the middle of the segment. With road_size 20 and 5 obstacles
  // the distance is 4 and the first slot lies at -4 * (5 / 2) = -8, giving -8, -4, 0, 4 and 8. The
  // integer division is intended to count whole slots, and max keeps a count of 0 from dividing by
  // zero.
  distance_between_obstacles = road_size / static_cast<float>(std::max(1, obstacles_count));
  start_obstacle_pos = -distance_between_obstacles * static_cast<float>(obstacles_count / 2);
  if (fillOnStart) Regenerate();
}

// Counts the entries whose object still exists; handles of destroyed obstacles don't count.
std::size_t RoadPart::placed() const {
  return static_cast<std::size_t>(
      std::count_if(current_obstacles.begin(), current_obstacles.end(), [](const auto& h) { return static_cast<bool>(h); }));
}

// Takes the obstacle off the list without destroying it, and drops dead handles along the way.
void RoadPart::Forget(const eng::GameObject* obstacle) {
  std::erase_if(current_obstacles, [obstacle](const auto& h) { return !h || h.get() == obstacle; });
}

void RoadPart::Regenerate() {
  for (auto& h : current_obstacles)
    if (auto* o = h.get()) eng::GameObject::destroy(o);
  current_obstacles.clear();
  // The old obstacles are gone by now, so after the end of the ride the segment comes back empty.
  if (gee_g12::instance && gee_g12::instance->isGameOver) return;
  for (int i = 0; i < obstacles_count; ++i) {
    // About 30 % of the slots stay empty. With a good chance of 0.9 the rest split into 0.7 * 0.9
    // = 63 % good and 7 % bad.
    if (eng::Random::range(0.0f, 1.0f) <= 0.3f) continue;
    const bool bad = eng::Random::range(0.0f, 1.0f) > goodObjectSpawnChance;
    Place(bad ? bad_obstacles : good_obstacles, i);
  }
}

void RoadPart::Place(const std::vector<std::string>& kinds, int slot) {
  // The cut to a whole number gives lanes 0, 1 and 2 about 29 % each, and lane 3 the remaining 0.4
  // / 3.4, about 12 %.
  const int lane = static_cast<int>(eng::Random::range(0.0f, 3.4f));
  if (kinds.empty()) return;
  // Relies on the integer range leaving out its upper bound, as an index equal to size() would be
  // past the end.
  const std::string& path = kinds[static_cast<std::size_t>(eng::Random::range(0, static_cast<int>(kinds.size())))];
  auto tmpl = eng::Resources::loadTemplate(path);
  if (!tmpl) {
    eng::log::error("RoadPart: no obstacle template " + path);
    return;
  }
  eng::GameObject* o = eng::instantiate(tmpl, gameObject());
  if (!o) return;
  // Positions are local to the segment, so obstacles scroll with it. Lane 2 lies at -1.2 * 2 - 0.5
  // = -2.9; laneOfNextCoin turns this formula round, so the two must change together.
  o->transform().setLocalPosition(
      {start_obstacle_pos + distance_between_obstacles * static_cast<float>(slot), -1.2f * static_cast<float>(lane) - 0.5f, 0});
  current_obstacles.emplace_back(o);
}

// ---------------------------------------------------------------- SimpleTimer

void SimpleTimer::start() { StartEngine(); }

void SimpleTimer::StartEngine() {
  // Called at the start and after every pause; the cancel keeps two engine loops from running side
  // by side.
  cancelInvoke("Engine");
  float period = Zell::Audio::platform::clipLength(Zell::Audio::LanguageAudio::GetSoundByName("engine", true));
  // The lower limit also keeps a clip length near zero from repeating the sound almost without a
  // break.
  if (period < 0.1f) {
    eng::log::warning("SimpleTimer: the engine clip is missing; it repeats every 1.5 s");
    period = 1.5f;
  }
  invokeRepeating("Engine", 0, period, [] { SceneScriptBase::Effect("engine"); });
}

// Stops the engine sound along with the countdown, which update skips while pause is set.
void SimpleTimer::PauseTimer() {
  cancelInvoke("Engine");
  pause = true;
}

void SimpleTimer::ResumeTimer() {
  StartEngine();
  pause = false;
}

void SimpleTimer::update() {
  if (pause || stopped) return;
  targetTime -= eng::Time::deltaTime();
  if (targetTime > 0) return;
  // Lets the time-out be reported once; without it each later frame would call again, as
  // targetTime stays at or below 0.
  stopped = true;
  if (auto* g = gee_g12::instance.get()) g->LoadNextLevelButton();
}

}  // namespace game

FB_COMPONENT(game::gee_g12, "gee_g12") {
  using S = game::gee_g12;
  r.field("car_controller", &S::car_controller)
      .field("road_part_1_script", &S::road_part_1_script)
      .field("road_part_2_script", &S::road_part_2_script)
      .field("road_part_1", &S::road_part_1)
      .field("road_part_2", &S::road_part_2)
      .field("wheeleDialog", &S::wheeleDialog)
      .field("timerScript", &S::timerScript)
      .field("car_trns", &S::car_trns)
      .field("up_button", &S::up_button)
      .field("down_button", &S::down_button)
      .method("ChangeCarYPos", &S::ChangeCarYPos)
      .method("LoadNextLevelButton", &S::LoadNextLevelButton);
}

FB_COMPONENT(game::CarController, "CarController") {
  using S = game::CarController;
  r.field("canv", &S::canv)
      .field("min_car_speed", &S::min_car_speed)
      .field("max_car_speed", &S::max_car_speed)
      .field("block_particles", &S::block_particles)
      .field("water_particles", &S::water_particles)
      .field("_camera", &S::_camera)
      .field("slider", &S::slider)
      .field("slider_trns", &S::slider_trns)
      .field("wheelScript", &S::wheelScript)
      .field("timerScript", &S::timerScript)
      .field("moneyParticles", &S::moneyParticles);
}

// start works out the slot spacing from road_size and obstacles_count, so both must be set before
// it runs. ScrollSegment reads road_size anew in each frame.
FB_COMPONENT(game::RoadPart, "RoadPart") {
  using S = game::RoadPart;
  r.field("road_size", &S::road_size)
      .field("obstacles_count", &S::obstacles_count)
      .field("goodObjectSpawnChance", &S::goodObjectSpawnChance)
      .field("bad_obstacles", &S::bad_obstacles)
      .field("good_obstacles", &S::good_obstacles)
      .field("fillOnStart", &S::fillOnStart);
}

FB_COMPONENT(game::SimpleTimer, "SimpleTimer") {
  // The starting time in seconds. It is counted down in place, so during the ride the field holds
  // the time left.
  r.field("targetTime", &game::SimpleTimer::targetTime)
      .method("PauseTimer", &game::SimpleTimer::PauseTimer)
      .method("ResumeTimer", &game::SimpleTimer::ResumeTimer);
}
