// The warm-up: Grandpa carries the box of costume pieces into the ring, the performers run in and
// the child dresses each of them; a thought cloud shows which piece is still missing.

#include <cmath>

#include "audio/AudioController.h"
#include "circus/Circus.h"
#include "engine/anim/AnimationClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics3D.h"
#include "engine/render/Renderer.h"

namespace Сircus {

using Zell::Audio::AudioController;
using Zell::Audio::StreamGroup;

namespace {

// Moves `go` towards `target` at `speed` units per second until within 0.05, then places it there.
eng::Routine MoveTowards(eng::Handle<eng::GameObject> go, eng::Vec3 target, float speed) {
  // The object may be destroyed while the routine waits for the next frame, so the handle is
  // tested on each pass and once more after the loop.
  while (go) {
    eng::Vec3 p = go->transform().position();
    eng::Vec3 d = target - p;
    float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (dist <= 0.05f) break;
    float step = speed * static_cast<float>(eng::Time::deltaTime());
    // The last step is cut to the target so it cannot overshoot. At speed 2 and 0.1 s a step is
    // 0.2: from 1 unit away it covers a fifth of the way, from 0.15 away it lands on the target.
    // The break above also keeps the division away from zero.
    go->transform().setPosition(step >= dist ? target : p + d * (step / dist));
    co_await eng::wait::nextFrame();
  }
  if (go) go->transform().setPosition(target);
}

// The circus cameras zoom through their animators: clips may animate a camera's orthographic size.
[[maybe_unused]] const bool kCameraSize = [] {
  // Runs during static initialisation; the constant exists only for this side effect. Objects
  // without a camera are passed over.
  eng::anim::registerProperty("orthographicSize", [](eng::GameObject& go, const eng::anim::AnimValue& v) {
    if (auto* cam = go.getComponent<eng::Camera>()) cam->setOrthographicSize(v.number());
  });
  return true;
}();

// An animator that is unset or gone is skipped, so callers need not check.
void SetBool(const eng::Handle<eng::Animator>& anim, const std::string& flag, bool on) {
  if (auto* a = anim.get()) a->setBool(flag, on);
}

}  // namespace

void C_Game1::awake() { instance = this; }
void C_Game1::onDestroy() {
  // Cleared only if it still points here, so an old object destroyed late does not wipe out its
  // successor.
  if (instance.get() == this) instance = nullptr;
}

// Pieces share slots when there are more of them than slots: with 3 slots, piece 4 goes to slot 1.
// A point without children is used itself, which also avoids a modulo by zero; without a point the
// result is null.
eng::GameObject* C_Game1::BoxPointFor(std::size_t index) const {
  // The box point may hold one slot per piece (its children), so the pieces lie side by side.
  eng::GameObject* point = m_poinItem.get();
  if (!point || point->childCount() == 0) return point;
  return point->child(index % point->childCount());
}

void C_Game1::f_Init() {
  if (C_Menu::m_typeLocation != me_typeLocation::Game1) return;
  _nextScene = false;
  // Holds back the Back button until walk_box has finished.
  m_isAnim = true;
  for (auto& o : ml_itemInBox)
    if (o) o->setActive(true);
  for (auto& item : ml_items)
    if (item) item->f_OnStart();
  for (auto& pers : ml_pers) {
    if (!pers) continue;
    if (pers->m_startPos) pers->transform().setPosition(pers->m_startPos->transform().position());
    pers->f_SetFlag("run", false);
  }
  if (auto* c = CanvasCameraControl::Instance.get()) c->SetCamera(m_MainCamera.get());
  m_animGrand = mh_grand ? mh_grand->getComponent<eng::Animator>() : nullptr;
  SetBool(m_animGrand, "walk_box", true);
  AudioController::PlaySound("Foot_steps_2", StreamGroup::FX, 1, true);
  startSequence(walk_box(), "walk_box");
}

// The opening runs as one sequence: walk in, put the box down, speak, then let the performers run
// in and lay out the pieces. Back and the hints come last.
eng::Routine C_Game1::walk_box() {
  if (mh_grand && m_left) mh_grand->transform().setPosition(m_left->transform().position());
  if (mh_grand && m_center) co_await MoveTowards(mh_grand, m_center->transform().position(), kWalkSpeed);
  AudioController::StopSound("Foot_steps_2");
  AudioController::PlaySound("Loc1_steps_box_00", StreamGroup::FX, 1);
  SetBool(m_animGrand, "walk_box", false);
  SetBool(m_animGrand, "put_box", true);
  co_await eng::wait::seconds(0.5);

  SetBool(m_animGrand, "put_box", false);
  SetBool(m_cameraAnim, "zoom", true);
  float line = AudioController::PlaySound("gp - 1", StreamGroup::VOICE, 1);
  // PlaySound returns the length of the line, so the performers come in when it is over.
  co_await eng::wait::seconds(line);

  // Each performer gets a sequence of its own, so they run at the same time and this routine does
  // not wait for them.
  for (auto& pers : ml_pers)
    if (pers) startSequence(run_pers(pers), "run_pers");
  AudioController::PlaySound("Loc1_childs_00", StreamGroup::FX, 1);
  // The real pieces take their slots just as the ones shown in the box are hidden below. An empty
  // entry is skipped but keeps its index, so the others stay in their own slots.
  for (std::size_t i = 0; i < ml_items.size(); ++i)
    if (auto* item = ml_items[i].get()) item->f_Init(BoxPointFor(i));
  for (auto& o : ml_itemInBox)
    if (o) o->setActive(false);
  SetBool(m_cameraAnim, "zoom", false);
  SetBool(m_animGrand, "endtalk", true);
  co_await eng::wait::seconds(3);

  m_isAnim = false;
  startSequence(ShowHint(), "ShowHint");
}

// Takes a handle because the performer may be gone by the end of the walk, where it is tested
// again.
eng::Routine C_Game1::run_pers(eng::Handle<C_Pers> pers) {
  if (!pers) co_return;
  pers->f_SetFlag("run", true);
  eng::Handle<eng::GameObject> go(pers->gameObject());
  co_await MoveTowards(go, pers->m_endPos, kWalkSpeed);
  if (pers) pers->f_SetFlag("run", false);
}

// Can be called with no cloud present. m_itemHint is only cleared because ShowHint places that
// copy inside the cloud.
void C_Game1::DestroyCloud() {
  if (auto* c = m_oblakoHint.get()) eng::GameObject::destroy(c);
  m_oblakoHint = nullptr;
  m_itemHint = nullptr;
  hinted_ = nullptr;
}

// Runs until it is stopped from outside. Each round waits 1 s, removes the old cloud, shows the
// next missing piece after 0.5 s and takes its picture away 1.8 s later; the empty cloud stays
// until the next round.
eng::Routine C_Game1::ShowHint() {
  for (;;) {
    co_await eng::wait::seconds(1);
    DestroyCloud();
    C_Item* found = nullptr;
    const int n = static_cast<int>(ml_items.size());
    // The search goes on from where the last hint stopped, so the missing pieces take turns. It
    // does not wrap round: with 4 pieces, lastIndex 2 and the last two already set, it finds
    // nothing, goes back to 0 and looks again a second later.
    for (int i = lastIndex; i < n; ++i) {
      auto* item = ml_items[static_cast<std::size_t>(i)].get();
      if (item && !item->m_isSet) {
        found = item;
        lastIndex = i + 1 < n ? i + 1 : 0;
        break;
      }
    }
    if (!found) {
      lastIndex = 0;
      continue;
    }
    C_Pers* pers = found->mc_pers.get();
    eng::GameObject* proto = mp_oblako.get();
    if (!pers || !proto) {
      eng::log::warning("C_Game1: no cloud or performer for the hint of " + found->name());
      // lastIndex has already moved on, so the next round tries another piece.
      continue;
    }
    hinted_ = found;
    ++clouds_;
    AudioController::PlaySound("Loc2_mind_00", StreamGroup::FX, 1);
    eng::GameObject* cloud = eng::GameObject::instantiate(*proto, proto->parent(), false);
    m_oblakoHint = cloud;
    cloud->transform().setLocalScale({0.15f, 0.15f, 1});
    eng::Vec3 at = pers->transform().position();
    cloud->transform().setPosition({at.x - 0.2f, at.y + 0.8f, 1});
    cloud->setActive(true);
    co_await eng::wait::seconds(0.5);

    // The cloud is looked up again through its handle, as it may have gone during the wait.
    eng::GameObject* balloon = m_oblakoHint ? m_oblakoHint->find("baloon_0") : nullptr;
    if (balloon) {
      eng::GameObject* copy = eng::GameObject::instantiate(*found->gameObject(), balloon, false);
      // The copy is only a picture: it takes no rays and is no piece of the game.
      if (auto* box = copy->getComponent<eng::BoxCollider>()) box->setEnabled(false);
      if (auto* item = copy->getComponent<C_Item>()) item->setEnabled(false);
      copy->setTag("Untagged");
      copy->transform().setLocalScale({0.3f, 0.3f, 1});
      copy->transform().setLocalPosition({0, 0, 0});
      copy->transform().setLocalEulerAngles({0, 0, 0});
      // Below the 110 that update gives to a piece being dragged.
      if (auto* r = copy->getComponent<eng::Renderer>()) r->setSortingOrder(105);
      copy->setActive(true);
      m_itemHint = copy;
    }
    co_await eng::wait::seconds(1.8);
    if (auto* copy = m_itemHint.get()) eng::GameObject::destroy(copy);
    m_itemHint = nullptr;
  }
}

void C_Game1::update() {
  if (C_Menu::m_typeLocation != me_typeLocation::Game1) return;
  auto* cam = m_MainCamera.get();
  if (eng::GameObject* hit = PressedObject(cam)) {
    if (hit->compareTag("buttons") && !m_isAnim) {
      // Ends the hints and whatever else is running first, so that nothing of this game goes on
      // after the click.
      stopAllSequences();
      SetBool(m_animGrand, "walk_box", false);
      SetBool(m_animGrand, "put_box", false);
      DestroyCloud();
      if (auto* menu = C_Menu::instance.get()) menu->f_Click(me_ButtonType::Back);
    }
    if (hit->compareTag("item")) {
      if (auto* item = hit->getComponent<C_Item>()) {
        m_item = item;
        item->f_Grab();
      }
    }
  }
  // A grabbed piece stays in m_item between frames and follows the pointer until release. Only x
  // and y change; its depth is kept.
  if (auto* item = m_item.get(); item && !item->m_isSet && eng::Input::pointerHeld()) {
    eng::Vec3 w = PointerWorld(cam);
    eng::Vec3 p = item->transform().position();
    item->transform().setPosition({w.x, w.y, p.z});
    item->transform().setLocalScale({1.7f, 1.7f, 1.7f});
    item->f_SetSortingOrder(110);
  }
  if (eng::Input::pointerReleased() && m_item) OnRelease();
}

void C_Game1::OnRelease() {
  C_Item* item = m_item.get();
  // Cleared first, so the drag is over whether or not the piece finds its place.
  m_item = nullptr;
  if (!item) return;
  if (item->f_SetOnPers()) {
    bool missing = false;
    for (auto& other : ml_items) {
      if (other && !other->m_isSet) {
        AudioController::PlaySound("Loc2_joy_01", StreamGroup::FX, 0.5f);
        missing = true;
      }
    }
    // _nextScene lets the ending start only once. ShowHint is an endless loop, so it has to be
    // stopped here or new clouds would keep coming during the closing line.
    if (!missing && !_nextScene) {
      _nextScene = true;
      DestroyCloud();
      stopSequence("ShowHint");
      AudioController::PlaySound("Loc1_childs_00", StreamGroup::FX, 0.5f);
      startSequence(NextScene(), "NextScene");
    }
  } else {
    AudioController::PlaySound("Loc2_sad_01", StreamGroup::FX, 0.5f);
  }
}

eng::Routine C_Game1::NextScene() {
  float line = AudioController::PlaySound("nr - 1", StreamGroup::VOICE, 1);
  // With a line of 2 s the change comes after 2.4 s. The menu is looked up only then, since it may
  // have gone in the meantime.
  co_await eng::wait::seconds(line + 0.4);
  if (auto* menu = C_Menu::instance.get()) menu->f_Click(me_ButtonType::Game2);
}

}  // namespace Сircus

FB_COMPONENT(circus::C_Game1, "C_Game1") {
  using S = circus::C_Game1;
  // Lists the references the code above expects to be given. State such as m_isAnim, _nextScene,
  // lastIndex and the hint handles is left out because the code sets it while running.
  r.field("mh_grand", &S::mh_grand)
      .field("m_left", &S::m_left)
      .field("m_center", &S::m_center)
      .field("ml_pers", &S::ml_pers)
      .field("ml_items", &S::ml_items)
      .field("m_poinItem", &S::m_poinItem)
      .field("ml_itemInBox", &S::ml_itemInBox)
      .field("mp_oblako", &S::mp_oblako)
      .field("m_MainCamera", &S::m_MainCamera)
      .field("m_cameraAnim", &S::m_cameraAnim);
}
