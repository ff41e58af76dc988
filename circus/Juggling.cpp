// The juggling game: things fly from the ring's edges towards the juggler. She catches the balls in
// the order blue, green, red; the child taps everything else away. A wrong thing reaching her ends
// the turn (every ball falls, a new turn 5 s later); the third ball wins (she juggles, applause,
// back to the hub 5 s later).
//
// A turn owns the launcher, the flights and its delayed calls; a miss, a win and leaving the game
// stop all of them, so nothing from one turn launches into the next or into the hub.

#include <cmath>

#include "audio/AudioController.h"
#include "circus/Circus.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"

namespace Сircus {

using Zell::Audio::AudioController;
using Zell::Audio::StreamGroup;

namespace {
float Length(eng::Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The turn's named delayed calls.
constexpr const char* kTurnCalls[] = {"StopApp", "f_StopSalut", "f_HideBall", "f_StartJungl", "f_AplodisStop", "f_stopAnim"};
constexpr float kFallGravity = 14.0f;  // units per second², the balls falling after a miss
// Shared by the falling motion and the call that hides the balls, so both end together. From rest,
// 1.5 s at 14 units per second² is a drop of about 16 units.
constexpr float kFallTime = 1.5f;
}  // namespace

// ---------------------------------------------------------------- C_ItemJungler

void C_ItemJungler::f_Init() {
  // Resets the thing completely, including the copy in the juggler's hands, so using it on a ball
  // also undoes its catch.
  stopSequence("Pull");
  SetActive(m_ball, false);
  gameObject()->setActive(false);
  m_isPull = false;
}

void C_ItemJungler::f_End() { f_Init(); }

// Takes the thing out of the air but leaves m_ball alone, so a ball that was already caught stays
// in her hands.
void C_ItemJungler::f_Pop() {
  stopSequence("Pull");
  gameObject()->setActive(false);
  m_isPull = false;
}

void C_ItemJungler::f_Pull(eng::Vec3 from) {
  // Placed before it is shown, so it does not appear for a moment where its last flight ended.
  transform().setPosition(from);
  gameObject()->setActive(true);
  stopSequence("Pull");
  startSequence(Pull(), "Pull");
}

eng::Routine C_ItemJungler::Pull() {
  auto* g = C_Game4::instance.get();
  if (!g || !g->mc_slon) co_return;
  // The target is fixed at launch; the thing does not follow her if she moves during the flight.
  const eng::Vec3 target = g->mc_slon->transform().position() + eng::Vec3{0, kTargetRise, 0};
  // From here until it arrives, is popped or is reset, f_ChooseThing passes the thing over.
  m_isPull = true;
  for (;;) {
    const eng::Vec3 p = transform().position();
    const eng::Vec3 d = target - p;
    const float dist = Length(d);
    if (dist <= kArrive) break;
    // Capped at the remaining distance, so a long frame ends on the target instead of beyond it.
    // The division is sound because dist is above kArrive here.
    const float step = std::min(dist, kSpeed * static_cast<float>(eng::Time::deltaTime()));
    transform().setPosition(p + d * (step / dist));
    co_await eng::wait::nextFrame();
  }
  // Fetched again, because the game may have gone during the frames the flight waited.
  if (auto* game = C_Game4::instance.get()) game->f_Arrived(*this);
}

// ---------------------------------------------------------------- C_Game4

void C_Game4::awake() { instance = this; }
void C_Game4::onDestroy() {
  // Cleared only if it still points here, so that an object going away late does not erase a newer
  // one that has registered itself.
  if (instance.get() == this) instance = nullptr;
}

// The numbers are the catching order that m_NextBall counts through; any other number has no ball.
C_ItemJungler* C_Game4::f_BallOfColour(int colour) const {
  switch (colour) {
    case 1: return mc_blueBall.get();
    case 2: return mc_greenBall.get();
    case 3: return mc_redBall.get();
    default: return nullptr;
  }
}

// Each ball in the list stands for the ball that is due, so a ball out of order is not launched.
// With three balls and five other things all free, the due ball has three chances in eight.
// Returns null when nothing is free.
C_ItemJungler* C_Game4::f_ChooseThing() const {
  // Drawing again while the drawn thing is in flight, until one is free, picks uniformly among the
  // free draws; drawing among them at once ends even when every candidate is in flight.
  std::vector<C_ItemJungler*> free;
  free.reserve(ml_items.size());
  for (auto& h : ml_items) {
    C_ItemJungler* thing = h.get();
    if (!thing) continue;
    if (thing->f_IsBall()) thing = f_BallOfColour(m_NextBall);
    if (thing && !thing->m_isPull) free.push_back(thing);
  }
  if (free.empty()) return nullptr;
  // The upper end is excluded: with three candidates the index is 0, 1 or 2.
  return free[static_cast<std::size_t>(eng::Random::range(0, static_cast<int>(free.size())))];
}

void C_Game4::StopClips() { StopPlaying(_playingSounds); }

// Stops launching, restarting, falling and every delayed call, including the one that returns to
// the hub after a win. Things in the air keep flying, but with m_animStart set their arrival has
// no effect.
void C_Game4::StopTurn() {
  stopSequence("f_Restart");
  stopSequence("f_PullItem");
  stopSequence("f_BallsFall");
  for (const char* call : kTurnCalls) cancelInvoke(call);
  m_animStart = true;
}

void C_Game4::f_Init() {
  stopSequence("f_Restart");
  stopSequence("f_PullItem");
  _playingSounds.clear();
  // The turn is set up only while this game is the current location; otherwise just the launcher,
  // a pending restart and the clip list have been cleared.
  if (C_Menu::m_typeLocation != me_typeLocation::Game4) return;
  StopTurn();
  if (auto* c = CanvasCameraControl::Instance.get()) c->SetCamera(m_MainCamera.get());
  m_isFirst = true;
  m_NextBall = 1;
  m_animStart = true;
  won_ = false;
  for (auto& t : ml_items) {
    if (!t) continue;
    t->f_Init();
    // f_Init of the thing does not touch the falling copy, which may still be visible from a miss
    // that was cut short.
    SetActive(t->m_ballFall, false);
  }
  for (auto& b : ml_ballsJungl) SetActive(b, false);
  SetActive(mh_wrongAns, false);
  SetFlagOnAll(ml_animArena, "bravo", false);
  C_Pers* slon = mc_slon.get();
  if (slon) {
    // Flags left over from an earlier visit are cleared before the entrance begins, so that they
    // do not compete with it.
    for (const char* flag : {"isEnd", "catch", "lose", "slon_idle"}) slon->f_SetFlag(flag, false);
    slon->f_SetFlag("appearance", true);
  }
  eng::Handle<C_Game4> self(this);
  invoke("StopApp", 1, [self] {
    if (!self || !self->mc_slon) return;
    self->mc_slon->f_SetFlag("appearance", false);
    self->mc_slon->f_SetFlag("slon_idle", true);
  });
  _playingSounds = {"nr - 6", "nr - 4", "nr - 3"};
  // The length of the greeting becomes the delay of the first turn, so nothing is launched while
  // the narrator is speaking.
  const float greeting = AudioController::PlaySound(_playingSounds, StreamGroup::VOICE, 0, 1, false);
  startSequence(f_Restart(greeting), "f_Restart");
  AudioController::PlayMusic("Loc2_jugger_music_loop_00", 0.7f, true);
  AudioController::PlaySound("Loc2_TA_DA_00", StreamGroup::FX, 1);
  AudioController::PlaySound("Loc2_Feerverk_00", StreamGroup::FX, 1);
  // Added after the greeting has started, so it is not spoken now; it is the line f_fall plays,
  // and StopClips has to reach it too.
  _playingSounds.emplace_back("nr - 7");
}

void C_Game4::StopSounds() {
  StopClips();
  StopTurn();
  // StopTurn leaves flights running, so each thing is reset here to take it out of the air and out
  // of her hands.
  for (auto& t : ml_items)
    if (t) t->f_End();
  SetFlagOnAll(ml_animArena, "bravo", false);
}

// Starts a turn after the delay, which is the greeting's length the first time and
// kRestartAfterMiss after a miss.
eng::Routine C_Game4::f_Restart(float delay) {
  co_await eng::wait::seconds(delay);
  // Arrivals count again only from here; during the delay f_Arrived ignores them.
  m_animStart = false;
  m_isFirst = false;
  won_ = false;
  for (auto& t : ml_items)
    if (t) t->f_Init();
  for (auto& b : ml_ballsJungl) SetActive(b, false);
  // Only one launcher may run, or things would come at twice the intended rate.
  stopSequence("f_PullItem");
  m_NextBall = 1;
  ++turns_;
  eng::trace::write("circus_juggle_turn", {{"turn", turns_}});
  startSequence(f_PullItem(), "f_PullItem");
}

// Launches the first thing at once and then one after each random pause. A round with nothing to
// launch still waits, so the loop gives way to the frame every time.
eng::Routine C_Game4::f_PullItem() {
  for (;;) {
    C_ItemJungler* thing = f_ChooseThing();
    if (!thing) {
      eng::log::debug("C_Game4: everything is in flight; no launch this time");
    } else if (ml_poins.empty()) {
      eng::log::warning("C_Game4: no launch points");
    } else {
      eng::GameObject* point = ml_poins[static_cast<std::size_t>(eng::Random::range(0, static_cast<int>(ml_poins.size())))].get();
      if (point) {
        thing->f_Pull(point->transform().position());
        eng::trace::write("circus_launch", {{"thing", thing->name()}, {"ball", thing->f_IsBall()}});
      }
    }
    co_await eng::wait::seconds(eng::Random::range(kLaunchMin, kLaunchMax));
  }
}

void C_Game4::f_Arrived(C_ItemJungler& thing) {
  // Done before the checks below, so that a thing whose arrival no longer counts is still hidden
  // and free to be launched again.
  thing.gameObject()->setActive(false);
  thing.m_isPull = false;
  // After a miss or a win nothing that is still on its way counts.
  if (m_animStart || won_) return;
  C_Pers* slon = mc_slon.get();
  eng::Handle<C_Game4> self(this);
  // Shared by a catch and a miss: either reaction is switched off half a second later.
  auto stopAnim = [self] {
    if (!self || !self->mc_slon) return;
    self->mc_slon->f_SetFlag("catch", false);
    self->mc_slon->f_SetFlag("lose", false);
  };
  if (!thing.f_IsBall()) {
    eng::trace::write("circus_juggle_miss", {{"thing", thing.name()}, {"turn", turns_}});
    m_NextBall = 1;
    f_fall();
    if (slon) slon->f_SetFlag("lose", true);
    invoke("f_stopAnim", 0.5, stopAnim);
    return;
  }
  AudioController::PlaySound("Loc2_Emili_the_ball_", StreamGroup::FX, 1);
  // The ball in her hands is a separate object from the one that flew, and f_End judges the win by
  // such objects.
  SetActive(thing.m_ball, true);
  eng::trace::write("circus_catch", {{"ball", thing.name()}, {"colour", m_NextBall}});
  if (slon) slon->f_SetFlag("catch", true);
  // A catch soon after another restarts the half second, so the newer reaction is not cut short.
  cancelInvoke("f_stopAnim");
  invoke("f_stopAnim", 0.5, stopAnim);
  f_End();
  // Goes 1, 2, 3 and back to 1, since 3 % 3 + 1 is 1.
  m_NextBall = m_NextBall % 3 + 1;
}

void C_Game4::f_End() {
  // Called after every catch; a single ball that is missing or not shown means the turn goes on.
  for (auto& b : ml_balls)
    if (!b || !b->activeSelf()) return;
  // Things still in the air are not stopped yet; this makes f_Arrived ignore them until they are
  // cleared a second later.
  won_ = true;
  stopSequence("f_PullItem");
  eng::trace::write("circus_juggle_won", {{"turn", turns_}});
  if (auto* slon = mc_slon.get()) slon->f_SetFlag("isEnd", true);
  AudioController::PlaySound("Loc2_dany_appl_01", StreamGroup::FX, 1);
  SetFlagOnAll(ml_animArena, "bravo", true);
  eng::Handle<C_Game4> self(this);
  invoke("f_StartJungl", 1, [self] {
    if (!self) return;
    for (auto& t : self->ml_items)
      if (t) t->f_End();
    for (auto& b : self->ml_ballsJungl) SetActive(b, true);
  });
  invoke("f_AplodisStop", kBackAfterWin, [self] {
    if (!self) return;
    SetFlagOnAll(self->ml_animArena, "bravo", false);
    // Back is clicked only if the child is still in this game, so that it does not act on another
    // location.
    if (C_Menu::m_typeLocation != me_typeLocation::Game4) return;
    if (auto* menu = C_Menu::instance.get()) menu->f_Click(me_ButtonType::Back);
  });
}

void C_Game4::f_fall() {
  // Set first, so that nothing still on its way can count as a catch or a second miss.
  m_animStart = true;
  stopSequence("f_PullItem");
  StopClips();
  AudioController::PlaySound("Loc2_emili_tudum", StreamGroup::FX, 1);
  AudioController::PlaySound("nr - 7", StreamGroup::VOICE, 1);
  // Every ball falls: those on their way and those already in her hands.
  for (auto& t : ml_items) {
    if (!t || !t->m_ballFall) continue;
    eng::GameObject* held = t->m_ball.get();
    const bool in_hands = held && held->activeInHierarchy();
    // Things that are neither flying nor held have nothing to drop. The thing that caused the miss
    // has already had m_isPull cleared by f_Arrived.
    if (!t->m_isPull && !in_hands) continue;
    eng::GameObject* fall = t->m_ballFall.get();
    // A ball in her hands falls from there, one in flight from where it is in the air; flight
    // decides if both are true.
    fall->transform().setPosition(in_hands && !t->m_isPull ? held->transform().position() : t->transform().position());
    fall->setActive(true);
  }
  // Only after the falling copies are placed: f_End hides the held balls and clears m_isPull,
  // which the loop above reads.
  for (auto& t : ml_items)
    if (t) t->f_End();
  stopSequence("f_BallsFall");
  // The handle is passed as a parameter and not captured: a coroutine keeps its parameters, while
  // captures would go with the temporary lambda at its first wait.
  startSequence([](eng::Handle<C_Game4> self) -> eng::Routine {
    float t = 0, v = 0;
    while (t < kFallTime) {
      co_await eng::wait::nextFrame();
      if (!self) co_return;
      const float dt = static_cast<float>(eng::Time::deltaTime());
      t += dt;
      // Speed grows before the move: with frames of 0.1 s the balls drop 0.14 in the first and
      // 0.28 in the second.
      v += kFallGravity * dt;
      for (auto& thing : self->ml_items) {
        eng::GameObject* fall = thing ? thing->m_ballFall.get() : nullptr;
        if (!fall || !fall->activeSelf()) continue;
        eng::Vec3 p = fall->transform().position();
        fall->transform().setPosition({p.x, p.y - v * dt, p.z});
      }
    }
  }(eng::Handle<C_Game4>(this)), "f_BallsFall");
  eng::Handle<C_Game4> self(this);
  invoke("f_HideBall", kFallTime, [self] {
    if (!self) return;
    for (auto& t : self->ml_items)
      if (t) SetActive(t->m_ballFall, false);
  });
  startSequence(f_Restart(kRestartAfterMiss), "f_Restart");
}

// A press takes away whatever thing it hits, the due ball included. m_NextBall does not change
// then, so the same colour is launched again later.
void C_Game4::update() {
  if (C_Menu::m_typeLocation != me_typeLocation::Game4) return;
  eng::GameObject* hit = PressedWithTag(m_MainCamera.get(), "item");
  if (!hit) return;
  auto* thing = hit->getComponent<C_ItemJungler>();
  if (!thing) return;
  AudioController::PlaySound("Loc2_Emili_chpok_00", StreamGroup::FX, 1);
  thing->f_Pop();
  eng::trace::write("circus_pop", {{"thing", thing->name()}});
  if (auto* pop = mh_wrongAns.get()) {
    eng::Vec3 at = PointerWorld(m_MainCamera.get());
    // Follows the pointer in x and y but keeps its own depth, so its place in front of or behind
    // other things does not change.
    pop->transform().setPosition({at.x, at.y, pop->transform().position().z});
    pop->setActive(true);
    eng::Handle<C_Game4> self(this);
    // A second tap 0.3 s after the first keeps the mark visible until 0.8 s; without this the
    // first call would hide it at 0.5 s.
    cancelInvoke("f_StopSalut");
    invoke("f_StopSalut", 0.5, [self] {
      if (self) SetActive(self->mh_wrongAns, false);
    });
  }
}

}  // namespace Сircus

FB_COMPONENT(circus::C_ItemJungler, "C_ItemJungler") {
  using S = circus::C_ItemJungler;
  r.field("m_typeItem", &S::m_typeItem).field("m_ball", &S::m_ball).field("m_ballFall", &S::m_ballFall);
}
FB_COMPONENT(circus::C_Game4, "C_Game4") {
  using S = circus::C_Game4;
  r.field("mc_slon", &S::mc_slon)
      .field("m_MainCamera", &S::m_MainCamera)
      .field("ml_poins", &S::ml_poins)
      .field("ml_items", &S::ml_items)
      .field("mc_blueBall", &S::mc_blueBall)
      .field("mc_greenBall", &S::mc_greenBall)
      .field("mc_redBall", &S::mc_redBall)
      .field("ml_balls", &S::ml_balls)
      .field("ml_ballsJungl", &S::ml_ballsJungl)
      .field("ml_animArena", &S::ml_animArena)
      .field("mh_wrongAns", &S::mh_wrongAns);
}
