/*
 * Holds back an action until a button has been held long enough. Request builds the panel from its
 * template and hands it the action; the hold button measures the press and reports Pass or Close
 * to the panel above it. Both lead to finish, which settles the gate once, while onDestroy covers
 * a panel removed from outside. The static functions find the live panel through g_current.
 */
#include "engagement/ParentGate.h"

#include <algorithm>

#include "audio/AudioController.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Controls.h"
#include "framework/Services.h"

namespace Zell::Engagement {

namespace {

// Not cleared when a gate ends, so IsOpen also looks at finished_: a settled panel awaiting
// destruction does not count as open.
eng::Handle<ParentGatePanel> g_current;

// The root itself counts as under it. A null object gives false, so a drag over nothing is treated
// as having left the button.
bool isUnder(const eng::GameObject* object, const eng::GameObject* root) {
  for (const eng::GameObject* o = object; o; o = o->parent())
    if (o == root) return true;
  return false;
}

}  // namespace

bool ParentGate::Enabled() { return eng::Prefs::getInt(kSettingKey, 1) != 0; }

void ParentGate::SetEnabled(bool on) {
  // Compares only when the key exists. Switching on with no key stored still writes 1, although
  // Enabled() already says true.
  if (eng::Prefs::hasKey(kSettingKey) && Enabled() == on) return;
  eng::Prefs::setInt(kSettingKey, on ? 1 : 0);
  NextFrameCall::SavePrefs();
}

bool ParentGate::Request(std::function<void()> on_passed, std::string what) {
  if (IsOpen()) {
    eng::log::warning("ParentGate: already open, request for \"" + what + "\" ignored");
    return false;
  }
  if (!Enabled()) {
    eng::trace::write("parent_gate", {{"state", "passed"}, {"what", what}, {"why", "switched off"}});
    // Runs before Request returns, so the caller must be ready for the action at this point.
    if (on_passed) on_passed();
    return true;
  }
  eng::GameObject* go = nullptr;
  if (eng::TemplateRef tmpl = eng::Resources::loadTemplate(kTemplate)) go = eng::instantiate(tmpl);
  ParentGatePanel* panel = go ? go->getComponent<ParentGatePanel>() : nullptr;
  if (!panel) {
    eng::log::error(std::string("ParentGate: the template ") + kTemplate + " is missing or has no ParentGatePanel");
    // The template loaded but carries no panel; without this the useless instance would stay in
    // the scene.
    if (go) eng::GameObject::destroy(go);
    return false;
  }
  panel->open(std::move(on_passed), std::move(what));
  return true;
}

bool ParentGate::OpenURL(std::string url, std::string what) {
  if (what.empty()) what = url;
  // The address is captured by value because the action may run long after OpenURL has returned.
  return Request([url] { eng::Platform::openURL(url); }, std::move(what));
}

bool ParentGate::IsOpen() {
  ParentGatePanel* p = g_current.get();
  return p && !p->finished_;
}

ParentGatePanel* ParentGate::Current() { return IsOpen() ? g_current.get() : nullptr; }

void ParentGate::Close() {
  if (ParentGatePanel* p = Current()) p->Close("closed by the game");
}

// ---- panel ----

void ParentGatePanel::open(std::function<void()> on_passed, std::string what) {
  on_passed_ = std::move(on_passed);
  what_ = std::move(what);
  g_current = eng::Handle<ParentGatePanel>(this);
  // The back-key callback holds a handle instead of this, so it does nothing once the panel is
  // gone.
  eng::Handle<ParentGatePanel> self(this);
  view_ = eng::CoveringView::open(
      ParentGate::kViewName, gameObject(),
      [self] {
        if (ParentGatePanel* p = self.get()) p->Close("back key");
      },
      false);
  eng::trace::write("parent_gate", {{"state", "open"}, {"what", what_}});
  Audio::AudioController::PlaySound(ParentGate::kVoiceClip, Audio::StreamGroup::VOICE);
}

void ParentGatePanel::Close(const std::string& why) { finish(false, why); }

void ParentGatePanel::Pass() { finish(true, "held"); }

void ParentGatePanel::finish(bool passed, const std::string& why) {
  // The first outcome wins. Setting finished_ before the clean-up also makes onDestroy skip its
  // own closing trace.
  if (finished_) return;
  finished_ = true;
  eng::CoveringView::close(view_);
  view_ = 0;
  Audio::AudioController::StopSound(ParentGate::kVoiceClip);
  eng::trace::write("parent_gate", {{"state", passed ? "passed" : "closed"}, {"what", what_}, {"why", why}});
  // Moved to a local because the panel that owns it is destroyed below. The action runs last, when
  // IsOpen is already false, so it may request another gate.
  auto action = std::move(on_passed_);
  on_passed_ = nullptr;
  eng::GameObject::destroy(gameObject());
  if (passed && action) action();
}

void ParentGatePanel::onDestroy() {
  // A scene change takes the gate with it: nothing opens.
  if (!finished_) {
    finished_ = true;
    on_passed_ = nullptr;
    eng::CoveringView::close(view_);
    eng::trace::write("parent_gate", {{"state", "closed"}, {"what", what_}, {"why", "destroyed"}});
  }
}

// ---- hold button ----

void ParentGateHoldButton::onPointerDown(const eng::ui::PointerEventData&) {
  holding_ = true;
  // Every press starts from zero; short presses do not add up.
  held_ = 0;
  showProgress();
}

void ParentGateHoldButton::onPointerUp(const eng::ui::PointerEventData&) {
  // After a completed hold or a slide off the button, the release that follows has nothing left to
  // close.
  if (!holding_) return;
  holding_ = false;
  if (auto* panel = gameObject()->getComponentInParent<ParentGatePanel>()) panel->Close("released early");
}

void ParentGateHoldButton::onDrag(const eng::ui::PointerEventData& e) {
  if (!holding_ || isUnder(e.hit, gameObject())) return;
  holding_ = false;
  if (auto* panel = gameObject()->getComponentInParent<ParentGatePanel>()) panel->Close("slid off");
}

void ParentGateHoldButton::update() {
  if (!holding_) return;
  // Real time: the gate works the same while the game is paused.
  held_ += eng::Time::unscaledDeltaTime();
  showProgress();
  auto* panel = gameObject()->getComponentInParent<ParentGatePanel>();
  const float needed = panel ? panel->hold_seconds : ParentGate::kHoldSeconds;
  if (held_ >= needed) {
    holding_ = false;
    if (panel) panel->Pass();
  }
}

void ParentGateHoldButton::showProgress() {
  auto* panel = gameObject()->getComponentInParent<ParentGatePanel>();
  const float needed = panel ? panel->hold_seconds : ParentGate::kHoldSeconds;
  // Half of a 3 s hold gives 1.5 / 3 = 0.5. A needed time of zero or less fills the ring and
  // avoids the division; the clamp covers a last frame that overshoots.
  if (eng::ui::Image* r = ring.get()) r->setFillAmount(needed > 0 ? std::clamp(held_ / needed, 0.0f, 1.0f) : 1.0f);
}

}  // namespace Zell::Engagement

FB_COMPONENT(Zell::Engagement::ParentGatePanel, "ParentGatePanel") {
  using C = Zell::Engagement::ParentGatePanel;
  // Bindings use the name "Close" but reach CloseButton, which supplies the reason that Close
  // demands.
  r.field("hold_seconds", &C::hold_seconds).method("Close", &C::CloseButton);
}

FB_COMPONENT(Zell::Engagement::ParentGateHoldButton, "ParentGateHoldButton") {
  using C = Zell::Engagement::ParentGateHoldButton;
  r.field("ring", &C::ring);
}
