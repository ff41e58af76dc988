// Performers and their costume pieces.

#include <cmath>

#include "circus/Circus.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/physics/Physics3D.h"
#include "engine/render/Renderer.h"

namespace Сircus {

// ---------------------------------------------------------------- C_Pers

namespace {
enum class ParamKind { None, Trigger, Bool };
// A missing controller or an unknown name gives None. Every parameter type other than Bool counts
// as a trigger.
ParamKind ParameterKind(const eng::Animator& anim, std::string_view name) {
  const auto* c = anim.controllerAsset();
  int i = c ? c->findParameter(name) : -1;
  if (i < 0) return ParamKind::None;
  return c->parameters[static_cast<std::size_t>(i)].type == eng::anim::ParameterType::Bool ? ParamKind::Bool
                                                                                           : ParamKind::Trigger;
}
}  // namespace

void C_Pers::awake() {
  // The figure's place in the scene is taken while it wakes, before it is moved; the run-in ends
  // here.
  m_endPos = transform().position();
  m_anim = getComponent<eng::Animator>();
}

void C_Pers::f_SetFlag(const std::string& flag, bool on) {
  auto* anim = m_anim.get();
  if (!anim) return;
  switch (ParameterKind(*anim, flag)) {
    case ParamKind::Bool: anim->setBool(flag, on); break;
    case ParamKind::Trigger:
      if (on) anim->setTrigger(flag);
      else if (anim->isState(flag)) anim->setTrigger("exit");  // a loop ends; a one-shot returns by itself
      break;
    case ParamKind::None:
      // Only switching on warns. StopAnim switches off both "joy" and "wrong" whichever was set,
      // so clearing a flag the figure lacks is normal.
      if (on) eng::log::warning("C_Pers: " + name() + " has no animation flag \"" + flag + "\"");
      break;
  }
}

// ---------------------------------------------------------------- C_Wear

void C_Wear::start() {
  eng::GameObject* performer = gameObject()->parent();
  eng::GameObject* part = performer && !m_attach.empty() ? performer->find(m_attach) : nullptr;
  // The piece keeps its place in the world while it changes parent, so it stays where the scene
  // shows it on the figure.
  if (part) gameObject()->setParent(part, true);
  else if (!m_attach.empty()) eng::log::warning("C_Wear: " + name() + " cannot hang from \"" + m_attach + "\"");
}

// ---------------------------------------------------------------- C_Item

void C_Item::awake() {
  // The world position is what f_SetOnPers measures against; the local one is where the piece
  // comes to rest under its parent.
  m_startPos = transform().position();
  m_startLocalPos = transform().localPosition();
  m_startParent = gameObject()->parent();
  if (!m_attach.empty()) {
    // Its place is on the named part of its performer, so that once set it moves with the figure.
    // (Only recorded here: the piece moves there when it is first put back, not while objects wake.)
    eng::GameObject* performer = mc_pers ? mc_pers->gameObject() : nullptr;
    eng::GameObject* part = performer ? performer->find(m_attach) : nullptr;
    if (part) {
      m_startParent = part;
      // Converted into the part's own space, so that the local position gives the same spot on the
      // figure however the part has moved since.
      m_startLocalPos = part->transform().inverseTransformPoint(m_startPos);
    } else {
      eng::log::warning("C_Item: " + name() + " cannot hang from \"" + m_attach + "\"");
    }
  }
  if (auto* r = getComponent<eng::Renderer>()) m_startSortL = r->sortingOrder();
  eng::Vec3 s = transform().localScale();
  // A piece is shown a fifth larger than in the scene unless noResize is set: a scale of 0.5
  // becomes 0.6, both in the box and on the performer.
  const float k = noResize ? 1.0f : 1.2f;
  m_startScale = {s.x * k, s.y * k, s.z * k};
}

void C_Item::f_SetSortingOrder(int order) {
  if (auto* r = getComponent<eng::Renderer>()) r->setSortingOrder(order);
}

void C_Item::f_OnStart() {
  // The flight must end first, or its next frame would move the piece away from its place again.
  stopSequence("BackItem");
  gameObject()->setParent(m_startParent.get(), false);
  transform().setLocalPosition(m_startLocalPos);
  m_isSet = false;
}

void C_Item::f_Init(eng::GameObject* point) {
  // Without a point the piece is left exactly as it was, including its flight and m_isSet.
  if (!point) return;
  stopSequence("BackItem");
  // BackItem flies to this position, so it has to be recorded whenever the piece gets a new place
  // in the box.
  m_boxPos = point->transform().position();
  transform().setPosition(m_boxPos);
  m_isSet = false;
  gameObject()->setParent(point, true);
  transform().setLocalScale(m_startScale);
  // Registered anew with the ray casts.
  if (auto* box = getComponent<eng::BoxCollider>()) {
    box->setEnabled(false);
    box->setEnabled(true);
  }
  f_SetSortingOrder(_sortingOrder);
}

// Decides a release by the distance to the place recorded on waking: below kSnapDistance the piece
// is set, otherwise it flies back to m_boxPos. Returns whether it fitted.
bool C_Item::f_SetOnPers() {
  stopSequence("BackItem");
  eng::Vec3 d = transform().position() - m_startPos;
  const bool fits = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < kSnapDistance;
  if (fits) {
    // The parent comes before the local values, because they are relative to it.
    gameObject()->setParent(m_startParent.get(), false);
    transform().setLocalPosition(m_startLocalPos);
    transform().setLocalScale(m_startScale);
    f_SetSortingOrder(m_startSortL);
    m_isSet = true;
    if (auto* p = mc_pers.get()) p->f_SetFlag("joy", true);
  } else {
    if (auto* p = mc_pers.get()) p->f_SetFlag("wrong", true);
    startSequence(BackItem(), "BackItem");
  }
  eng::trace::write("circus_fit", {{"item", name()},
                                   {"pers", mc_pers ? mc_pers->name() : std::string()},
                                   {"fits", fits}});
  // A second release within the second starts the wait anew; otherwise the earlier call would cut
  // the new reaction short.
  cancelInvoke("StopAnim");
  // The call runs a second later, when the piece may be gone, so it holds a handle and checks it.
  eng::Handle<C_Item> self(this);
  invoke("StopAnim", 1, [self] {
    if (self) self->StopAnim();
  });
  return fits;
}

void C_Item::StopAnim() {
  auto* p = mc_pers.get();
  if (!p || !p->m_anim) return;
  p->f_SetFlag("joy", false);
  p->f_SetFlag("wrong", false);
}

void C_Item::f_Grab() { stopSequence("BackItem"); }

bool C_Item::f_IsFlyingBack() const { return isSequenceRunning("BackItem"); }

// Resets the position alone; parent, scale, sorting order and m_isSet stay as they are.
void C_Item::f_InitDress() { transform().setPosition(m_startPos); }

eng::Routine C_Item::BackItem() {
  for (;;) {
    eng::Vec3 p = transform().position();
    eng::Vec3 d = m_boxPos - p;
    float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (dist <= 0.05f) break;
    float step = kBackSpeed * static_cast<float>(eng::Time::deltaTime());
    // Without this a long frame would carry the piece past the box and make it swing around it.
    if (step >= dist) {
      transform().setPosition(m_boxPos);
    } else {
      transform().setPosition(p + d * (step / dist));
    }
    co_await eng::wait::nextFrame();
  }
  transform().setPosition(m_boxPos);
  // Scale and sorting order are restored on arrival only, so a flight stopped by f_Grab leaves
  // both as they were.
  transform().setLocalScale(m_startScale);
  f_SetSortingOrder(_sortingOrder);
}

}  // namespace Сircus

FB_COMPONENT(circus::C_Pers, "C_Pers") {
  r.field("m_startPos", &circus::C_Pers::m_startPos).field("m_dressPers", &circus::C_Pers::m_dressPers);
}
FB_COMPONENT(circus::C_Wear, "C_Wear") { r.field("m_attach", &circus::C_Wear::m_attach); }
FB_COMPONENT(circus::C_Item, "C_Item") {
  using S = circus::C_Item;
  r.field("noResize", &S::noResize)
      .field("_sortingOrder", &S::_sortingOrder)
      .field("mc_pers", &S::mc_pers)
      .field("m_attach", &S::m_attach)
      .method("f_OnStart", &S::f_OnStart)
      .method("f_InitDress", &S::f_InitDress)
      .method("StopAnim", &S::StopAnim);
}
