// The two trick games: the strongman lifts weights and his friends, the clown plays with his toys.
// Both greet with a voice queue while the performer makes his entrance; after it, a tap on a prop
// (tag "item") starts a trick, and taps are ignored until the trick is over.

#include "audio/AudioController.h"
#include "circus/Circus.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Trace.h"

namespace Сircus {

using Zell::Audio::AudioController;
using Zell::Audio::StreamGroup;

// Runs two games in which a press on a prop starts a trick. f_Init plays a voice greeting and
// schedules f_Start for its length; from then on update hands a pressed prop to its f_Lifting,
// which marks the controller busy, sets a flag on the performer and schedules the end of the
// trick. The busy marks, m_lifting and m_animPlay, are lowered by delayed calls, so input depends
// on those calls running or on the next f_Init. The delayed calls hold handles and test them,
// because their object may be gone by then.
void SetFlagOnAll(const std::vector<eng::Handle<eng::Animator>>& animators, const std::string& flag, bool on) {
  for (auto& a : animators)
    if (a) a->setBool(flag, on);
}

void SetActive(const eng::Handle<eng::GameObject>& object, bool on) {
  if (auto* g = object.get()) g->setActive(on);
}

// Clips that are not playing are skipped, so a list may name lines that were never started or name
// one twice.
void StopPlaying(const std::vector<std::string>& clips) {
  for (auto& clip : clips)
    if (AudioController::IsSoundPlaying(clip)) AudioController::StopSound(clip);
}

// ---------------------------------------------------------------- C_ItemStrongMan

void C_ItemStrongMan::awake() { m_startPos = transform().position(); }

void C_ItemStrongMan::Init() {
  CanPlaySounds = true;
  SetActive(m_liftObj, false);
  // f_Lifting hides the prop and neither stop call shows it again, so a new visit needs this line.
  gameObject()->setActive(true);
  if (auto* g = C_Game3::instance.get()) {
    // These flags belong to the performer, not to the prop, so each prop's Init clears the same
    // three.
    g->f_SetFlag("lifting_item", false);
    g->f_SetFlag("lifting_pers", false);
    g->f_SetFlag("lifting_pers2", false);
  }
}

void C_ItemStrongMan::f_Lifting() {
  auto* g = C_Game3::instance.get();
  if (!g) return;
  // Update takes no presses while this is true, which keeps a second trick from starting on top of
  // this one.
  g->m_lifting = true;
  eng::trace::write("circus_lift", {{"prop", name()}, {"type", m_itemType}});
  eng::Handle<C_ItemStrongMan> self(this);
  if (m_itemType == C_Enums::me_itemType::Item) {
    SetActive(m_liftObj, true);
    g->f_SetFlag("lifting_item", true);
    gameObject()->setActive(false);
    // Applause for every weight, and a word of praise a moment later.
    AudioController::PlaySound("Loc2_dany_appl_01", StreamGroup::FX, 1);
    SetFlagOnAll(g->ml_animArena, "bravo", true);
    // The end of the applause is scheduled on the game, not on the prop, so the weights share one
    // timer: a second lift cancels the first one's end, and the applause runs for kApplause from
    // the latest lift.
    eng::Handle<C_Game3> game(g);
    g->cancelInvoke("f_AplodisStop");
    g->invoke("f_AplodisStop", C_Game3::kApplause, [game] {
      if (game) SetFlagOnAll(game->ml_animArena, "bravo", false);
    });
    cancelInvoke("f_PlayGood");
    invoke("f_PlayGood", C_Game3::kPraiseDelay, [self] {
      if (self) self->f_PlayGood();
    });
  } else {
    AudioController::PlaySound("nr - 5", StreamGroup::VOICE, 1);
    AudioController::PlaySound("Loc_danny_dog_rr2", StreamGroup::FX, 1);
    // Item was handled above, so any type other than Pers1 takes the second flag.
    g->f_SetFlag(m_itemType == C_Enums::me_itemType::Pers1 ? "lifting_pers" : "lifting_pers2", true);
    gameObject()->setActive(false);
  }
  cancelInvoke("f_StopLift");
  // The delay lets the animator reach the state the flag leads to. f_StopLift measures the current
  // state, and measured at once it would be the one before the trick.
  invoke("f_StopLift", C_Game3::kStopLiftDelay, [self] {
    if (self) self->f_StopLift();
  });
}

void C_ItemStrongMan::f_PlayGood() {
  // Tested when the delay ends, so StopSounds can still silence praise that was already scheduled.
  if (!CanPlaySounds) return;
  AudioController::PlaySound(eng::Random::range(0, 2) == 0 ? "nr - 13" : "nr - 10", StreamGroup::VOICE, 1);
}

void C_ItemStrongMan::f_StopLift() {
  auto* g = C_Game3::instance.get();
  if (!g) return;
  // The trick lasts as long as the state the flag led to.
  float length = 0;
  // With no performer or no animator the length stays 0, and f_StopLift2 follows without a further
  // wait.
  if (auto* dog = g->mc_dog.get(); dog && dog->m_anim) length = dog->m_anim->currentStateLength();
  eng::Handle<C_ItemStrongMan> self(this);
  cancelInvoke("f_StopLift2");
  invoke("f_StopLift2", length, [self] {
    if (self) self->f_StopLift2();
  });
  // The flags are lowered while m_lifting stays true: the animator may move on, but presses wait
  // for f_StopLift2.
  g->f_SetFlag("lifting_item", false);
  g->f_SetFlag("lifting_pers", false);
  g->f_SetFlag("lifting_pers2", false);
}

void C_ItemStrongMan::f_StopLift2() {
  auto* g = C_Game3::instance.get();
  if (g && !g->f_IsRunning()) g->m_lifting = false;
}

// ---------------------------------------------------------------- C_Game3, the strongman

void C_Game3::awake() { instance = this; }
void C_Game3::onDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void C_Game3::f_SetFlag(const std::string& flag, bool on) {
  if (auto* dog = mc_dog.get()) dog->f_SetFlag(flag, on);
}

// A missing performer or animator counts as not running, so callers need no test of their own.
bool C_Game3::f_IsRunning() const {
  auto* dog = mc_dog.get();
  return dog && dog->m_anim && dog->m_anim->isState("dog_run");
}

void C_Game3::f_Init() {
  _playingSounds.clear();
  for (auto& item : ml_item)
    if (item) item->Init();
  // Locked through the whole greeting. It stands before the location test, so a call made for
  // another location also leaves the game closed to presses.
  m_lifting = true;
  if (C_Menu::m_typeLocation != me_typeLocation::Game3) return;
  if (auto* c = CanvasCameraControl::Instance.get()) c->SetCamera(m_MainCamera.get());
  m_isStart = false;
  // A greeting of an earlier visit that was cut short must not end this one.
  cancelInvoke("f_Start");
  cancelInvoke("EnableLifting");
  f_SetFlag("appearance", true);
  // Switched off now and on again in a delayed call, so the object goes through a fresh activation
  // on each visit even if it was already on.
  SetActive(mh_zayac, false);
  eng::Handle<C_Game3> self(this);
  cancelInvoke("f_Zayac");
  invoke("f_Zayac", 0.01, [self] {
    if (self) SetActive(self->mh_zayac, true);
  });
  _playingSounds = {"nr - 6", "nr - 8"};
  // The returned length sets the delay of f_Start, so changing the greeting lines needs no change
  // to a fixed number.
  const float greeting = AudioController::PlaySound(_playingSounds, StreamGroup::VOICE, 0, 1, false);
  invoke("f_Start", greeting, [self] {
    if (self) self->f_Start();
  });
  AudioController::PlaySound("Loc2_TA_DA_00", StreamGroup::FX, 1);
  AudioController::PlaySound("Loc2_Feerverk_00", StreamGroup::FX, 1);
}

// Opens two gates in turn: m_isStart at once and m_lifting after kEnableDelay. Update needs both,
// so presses count only after the second.
void C_Game3::f_Start() {
  m_isStart = true;
  f_SetFlag("appearance", false);
  eng::Handle<C_Game3> self(this);
  invoke("EnableLifting", kEnableDelay, [self] {
    if (self) self->m_lifting = false;
  });
}

void C_Game3::StopSounds() {
  // Stops praise that is scheduled but not yet spoken; Init allows it again on the next visit.
  for (auto& item : ml_item)
    if (item) item->CanPlaySounds = false;
  // Both calls are cancelled, or a greeting cut short would still open the game after the child
  // has left.
  cancelInvoke("f_Start");
  cancelInvoke("EnableLifting");
  // The lines spoken during tricks join the greeting so that one call stops them all. f_Init
  // empties the list on the next visit.
  for (const char* line : {"nr - 10", "nr - 13", "nr - 5"}) _playingSounds.emplace_back(line);
  StopPlaying(_playingSounds);
}

void C_Game3::update() {
  const bool running = f_IsRunning();
  // Logs only when the state changes, not on each update.
  if (running != logged_run_) {
    logged_run_ = running;
    eng::log::debug(std::string("C_Game3: dog_run ") + (running ? "true" : "false"));
  }
  if (C_Menu::m_typeLocation != me_typeLocation::Game3 || !m_isStart || m_lifting) return;
  eng::GameObject* hit = PressedWithTag(m_MainCamera.get(), "item");
  if (!hit) return;
  auto* prop = hit->getComponent<C_ItemStrongMan>();
  // An object can carry the tag without the component; such a press does nothing.
  if (!prop) return;
  // The weight he holds leaves his hands.
  for (auto& item : ml_item)
    if (item && item->m_itemType == C_Enums::me_itemType::Item) SetActive(item->m_liftObj, false);
  prop->f_Lifting();
}

// ---------------------------------------------------------------- C_ItemClown

void C_ItemClown::awake() { m_startPos = transform().position(); }

// The text goes to the performer's f_SetFlag as well as to the trace, so it has to match the
// animator's flag names exactly. An unknown value gives "?".
const char* C_ItemClown::f_Flag() const {
  switch (m_item) {
    case C_Enums::me_itemClown::Dino: return "Dino";
    case C_Enums::me_itemClown::Gudok: return "Gudok";
    case C_Enums::me_itemClown::Box: return "Box";
    case C_Enums::me_itemClown::Dram: return "Dram";
    case C_Enums::me_itemClown::Bear: return "Bear";
    default: return "?";
  }
}

void C_ItemClown::f_Init() {
  // A trick of an earlier visit that was cut short ends here.
  cancelInvoke("f_StopLift");
  cancelInvoke("f_Act");
  // A trick cut short never reached f_StopLift, so its flag may still be set on the performer.
  if (auto* g = C_Game6::instance.get(); g && g->mc_pedro) g->mc_pedro->f_SetFlag(f_Flag(), false);
  gameObject()->setActive(true);
  SetActive(m_liftObj, false);
}

void C_ItemClown::f_Lifting() {
  auto* g = C_Game6::instance.get();
  if (!g) return;
  g->m_animPlay = true;
  SetActive(m_liftObj, true);
  if (auto* pedro = g->mc_pedro.get()) pedro->f_SetFlag(f_Flag(), true);
  gameObject()->setActive(false);
  // The sound sets the length of the trick: a clip of 2 seconds makes f_StopLift run after 2
  // seconds.
  const float length = AudioController::PlaySound(m_Audio, StreamGroup::FX, 1);
  eng::trace::write("circus_clown", {{"prop", name()}, {"flag", f_Flag()}, {"length", length}});
  eng::Handle<C_ItemClown> self(this);
  invoke("f_StopLift", length, [self] {
    if (self) self->f_StopLift();
  });
}

// Ends the trick in two steps. The flag and the held object go at once; the prop on the stage and
// the right to press come back in f_Act, after kActDelay.
void C_ItemClown::f_StopLift() {
  if (auto* g = C_Game6::instance.get(); g && g->mc_pedro) g->mc_pedro->f_SetFlag(f_Flag(), false);
  SetActive(m_liftObj, false);
  eng::Handle<C_ItemClown> self(this);
  invoke("f_Act", kActDelay, [self] {
    if (self) self->f_Act();
  });
}

void C_ItemClown::f_Act() {
  gameObject()->setActive(true);
  if (auto* g = C_Game6::instance.get()) g->m_animPlay = false;
}

// ---------------------------------------------------------------- C_Game6, the clown

void C_Game6::awake() { instance = this; }
void C_Game6::onDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void C_Game6::f_Init() {
  _playingSounds.clear();
  if (auto* c = CanvasCameraControl::Instance.get()) c->SetCamera(m_MainCamera.get());
  if (C_Menu::m_typeLocation != me_typeLocation::Game6) return;
  m_isStart = false;
  // Not busy from the start, unlike the strongman's game: here m_isStart alone keeps presses out
  // during the greeting.
  m_animPlay = false;
  cancelInvoke("f_Start");
  if (auto* pedro = mc_pedro.get()) pedro->f_SetFlag("appearance", true);
  for (auto& item : ml_itemClown)
    if (item) item->f_Init();
  // This list is for StopSounds and names more clips than the greeting; only the first two are
  // spoken here.
  _playingSounds = {"nr - 6", "nr - 9", "Loc2_klolibelnaya", "Loc2_roar_01", "Loc2_drum_rooll_loop_00",
                    "Loc2_kqa_kqa_00", "Loc2_triam_01"};
  AudioController::PlayMusic("Loc2_wait_for_select_loop_00", 0.7f, true);
  const std::vector<std::string> greeting{"nr - 6", "nr - 9"};
  const float length = AudioController::PlaySound(greeting, StreamGroup::VOICE, 0, 1, false);
  eng::Handle<C_Game6> self(this);
  invoke("f_Start", length, [self] {
    if (self) self->f_Start();
  });
  AudioController::PlaySound("Loc2_TA_DA_00", StreamGroup::FX, 1);
  AudioController::PlaySound("Loc2_Feerverk_00", StreamGroup::FX, 1);
}

void C_Game6::f_Start() {
  if (auto* pedro = mc_pedro.get()) pedro->f_SetFlag("appearance", false);
  m_isStart = true;
}

void C_Game6::StopSounds() {
  // Only the greeting's call is cancelled. A trick under way keeps its timers until the prop's
  // f_Init cancels them.
  cancelInvoke("f_Start");
  StopPlaying(_playingSounds);
}

void C_Game6::update() {
  if (C_Menu::m_typeLocation != me_typeLocation::Game6 || !m_isStart || m_animPlay) return;
  eng::GameObject* hit = PressedWithTag(m_MainCamera.get(), "item");
  if (!hit) return;
  auto* prop = hit->getComponent<C_ItemClown>();
  if (!prop) return;
  m_itemClown = prop;
  prop->f_Lifting();
}

// ---------------------------------------------------------------- C_AnimEvent

void C_AnimEvent::f_Inactive() {
  for (auto* h : {&mh_bear, &mh_dino, &mh_box}) SetActive(*h, false);
  // Shows all five whichever trick has run; mh_kotOrig and mh_zayOrig have no counterpart in the
  // list above.
  for (auto* h : {&mh_bearOrig, &mh_dinoOrig, &mh_boxOrig, &mh_kotOrig, &mh_zayOrig}) SetActive(*h, true);
}

}  // namespace Сircus

FB_COMPONENT(circus::C_ItemStrongMan, "C_ItemStrongMan") {
  using S = circus::C_ItemStrongMan;
  r.field("m_itemType", &S::m_itemType).field("m_liftObj", &S::m_liftObj);
}
FB_COMPONENT(circus::C_Game3, "C_Game3") {
  using S = circus::C_Game3;
  // Only references set up in advance are registered. Running state such as m_isStart and
  // m_lifting is left out, because f_Init sets it on each visit.
  r.field("mc_dog", &S::mc_dog)
      .field("m_MainCamera", &S::m_MainCamera)
      .field("ml_animArena", &S::ml_animArena)
      .field("ml_item", &S::ml_item)
      .field("mh_zayac", &S::mh_zayac);
}
FB_COMPONENT(circus::C_ItemClown, "C_ItemClown") {
  using S = circus::C_ItemClown;
  r.field("m_item", &S::m_item).field("m_liftObj", &S::m_liftObj).field("m_Audio", &S::m_Audio);
}
FB_COMPONENT(circus::C_Game6, "C_Game6") {
  using S = circus::C_Game6;
  r.field("mc_pedro", &S::mc_pedro).field("m_MainCamera", &S::m_MainCamera).field("ml_itemClown", &S::ml_itemClown);
}
FB_COMPONENT(circus::C_AnimEvent, "C_AnimEvent") {
  using S = circus::C_AnimEvent;
  // f_Inactive is registered as a method, so it can be called by this name without a direct call
  // in code.
  r.field("mh_bear", &S::mh_bear)
      .field("mh_dino", &S::mh_dino)
      .field("mh_box", &S::mh_box)
      .field("mh_bearOrig", &S::mh_bearOrig)
      .field("mh_dinoOrig", &S::mh_dinoOrig)
      .field("mh_boxOrig", &S::mh_boxOrig)
      .field("mh_kotOrig", &S::mh_kotOrig)
      .field("mh_zayOrig", &S::mh_zayOrig)
      .method("f_Inactive", &S::f_Inactive);
}
