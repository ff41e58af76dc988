/*
 * Turns pointer events and direct calls into state changes of buttons, toggles and sliders, and
 * reports them through scene bindings first and code listeners second. Selectable supplies the
 * pressed state, the interactable test and the tint, which is recomputed in every lateUpdate. A
 * toggle and its group call each other: the toggle registers while enabled and announces switching
 * on, and the group then switches the others off. Slider input passes through setNormalizedValue
 * to setValue, where it is clamped, shown and reported.
 */
#include "engine/ui/Controls.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace eng {

// Only the method name is required. A missing target or component leaves that member of out as it
// was, and a component that is not a string is ignored, but a target that fails to read rejects
// the whole binding.
bool FieldCodec<ui::PersistentCall>::read(const nlohmann::json& j, ui::PersistentCall& out, LoadContext& ctx) {
  if (!j.is_object()) return false;
  if (auto t = j.find("target"); t != j.end()) {
    if (!FieldCodec<Handle<GameObject>>::read(*t, out.target, ctx)) return false;
  }
  if (auto c = j.find("component"); c != j.end() && c->is_string()) out.component = c->get<std::string>();
  if (auto m = j.find("method"); m != j.end() && m->is_string()) out.method = m->get<std::string>();
  else return false;
  if (auto a = j.find("arg"); a != j.end()) out.arg = *a;
  return true;
}

}  // namespace eng

namespace eng::ui {

FB_COMPONENT(Selectable, "Selectable") {
  r.field("interactable", &Selectable::is_interactable)
      .field("targetGraphic", &Selectable::target_graphic)
      .field("normalColor", &Selectable::normal_color)
      .field("highlightedColor", &Selectable::highlighted_color)
      .field("pressedColor", &Selectable::pressed_color)
      .field("disabledColor", &Selectable::disabled_color)
      .field("colorMultiplier", &Selectable::color_multiplier)
      .method("SetInteractable", &Selectable::setInteractable);
}

FB_COMPONENT(Button, "Button") {
  r.inherit("Selectable").field("onClick", &Button::on_click_calls).method("Press", &Button::press);
}

FB_COMPONENT(Toggle, "Toggle") {
  r.inherit("Selectable")
      .field("isOn", &Toggle::is_on)
      .field("graphic", &Toggle::graphic)
      .field("group", &Toggle::toggle_group)
      .field("onValueChanged", &Toggle::on_value_changed_calls)
      .method("SetIsOn", &Toggle::setIsOn);
}

FB_COMPONENT(ToggleGroup, "ToggleGroup") {
  r.field("allowSwitchOff", &ToggleGroup::allow_switch_off).method("SetAllTogglesOff", &ToggleGroup::setAllTogglesOff);
}

FB_COMPONENT(Slider, "Slider") {
  r.inherit("Selectable")
      .field("minValue", &Slider::min_value)
      .field("maxValue", &Slider::max_value)
      .field("wholeNumbers", &Slider::whole_numbers)
      .field("value", &Slider::current)
      .field("direction", &Slider::direction)
      .field("fillRect", &Slider::fill_rect)
      .field("handleRect", &Slider::handle_rect)
      .field("onValueChanged", &Slider::on_value_changed_calls)
      .method("SetValue", &Slider::setValue);
}

// Bindings run in list order and independently: one that cannot be resolved is logged and the next
// still runs.
void invokeCalls(const std::vector<PersistentCall>& calls, const nlohmann::json& value) {
  for (const PersistentCall& call : calls) {
    GameObject* go = call.target.get();
    if (!go) {
      log::warning("UI: a binding to " + call.component + "." + call.method + " has no target");
      continue;
    }
    // An arg stored in the binding overrides the event's value. An explicit null in the scene
    // counts as no arg.
    const nlohmann::json& arg = call.arg.is_null() ? value : call.arg;
    if (call.component == "GameObject") {
      // Anything but a boolean means true, so a button binding without an arg switches its target
      // on.
      if (call.method == "SetActive") go->setActive(arg.is_boolean() ? arg.get<bool>() : true);
      else log::warning("UI: GameObject has no bindable method \"" + call.method + "\"");
      continue;
    }
    Component* c = call.component.empty() ? nullptr : go->getComponent(call.component);
    if (!c) {
      log::warning("UI: " + go->path() + " has no component \"" + call.component + "\" for " + call.method);
      continue;
    }
    // A std::exception from the called method is logged here, so it stops neither the remaining
    // bindings nor the control that raised the event.
    try {
      if (!ComponentRegistry::call(*c, call.method, arg))
        log::warning("UI: " + call.component + " has no method \"" + call.method + "\"");
    } catch (const std::exception& e) {
      log::error("UI: " + call.component + "." + call.method + " threw: " + e.what());
    }
  }
}

// ---------------------------------------------------------------- Selectable

bool Selectable::isInteractable() const {
  if (!is_interactable) return false;
  // Climbs from this object to the top, nearest groups first. A disabled group is skipped, and one
  // enabled non-interactable group is enough to block.
  for (GameObject* g = gameObject(); g; g = g->parent()) {
    for (auto* group : g->getComponents<CanvasGroup>()) {
      if (!group->enabled()) continue;
      if (!group->interactable) return false;
      // Ends the search, so groups further up no longer count. The group's own interactable flag
      // was tested just before and still applies.
      if (group->ignore_parent_groups) return true;
    }
  }
  return true;
}

void Selectable::awake() {
  // A target set in the scene is kept; otherwise the object's own graphic is tinted.
  if (!target_graphic) target_graphic = gameObject()->getComponent<Graphic>();
}

void Selectable::lateUpdate() {
  Graphic* g = target_graphic.get();
  if (!g) return;
  // Disabled wins over pressed, so a control that becomes non-interactable while held shows the
  // disabled colour. Polling each frame also picks up changes in parent groups, which send no
  // notice.
  Color c = !isInteractable() ? disabled_color : pressed_ ? pressed_color : normal_color;
  float m = color_multiplier;
  g->setTransitionColor({std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m),
                         std::min(1.0f, c.a * m)});
}

// A press on a non-interactable control is not recorded, so it does not show as pressed if it
// becomes interactable before release.
void Selectable::onPointerDown(const PointerEventData&) { pressed_ = isInteractable(); }
void Selectable::onPointerUp(const PointerEventData&) { pressed_ = false; }

// ---------------------------------------------------------------- Button

void Button::press() {
  // Clicks and code calls share this check, so calling press on a disabled button does nothing.
  if (!isActiveAndEnabled() || !isInteractable()) return;
  invokeCalls(on_click_calls);
  on_click_.invoke();
}

void Button::onPointerClick(const PointerEventData&) { press(); }

// ---------------------------------------------------------------- Toggle

ToggleGroup* Toggle::group() const { return toggle_group.get(); }

void Toggle::setGroup(ToggleGroup* g) {
  // Leave the old group while the handle still refers to it.
  if (ToggleGroup* old = toggle_group.get()) old->unregisterToggle(this);
  toggle_group = g;
  // An inactive toggle only stores the group; onEnable registers it later. Joining while on
  // switches the group's other toggles off.
  if (g && isActiveAndEnabled()) {
    g->registerToggle(this);
    if (is_on) g->notifyToggleOn(this);
  }
}

void Toggle::awake() {
  // This override hides the base version, which finds the default target graphic for the tint.
  Selectable::awake();
  updateGraphic();
}

void Toggle::onEnable() {
  if (ToggleGroup* g = toggle_group.get()) {
    g->registerToggle(this);
    if (is_on) g->notifyToggleOn(this);
  }
}

void Toggle::onDisable() {
  if (ToggleGroup* g = toggle_group.get()) g->unregisterToggle(this);
}

void Toggle::updateGraphic() {
  if (Graphic* g = graphic.get()) g->setEnabled(is_on);
}

// Does not inform the group either, so the group can switch toggles off through it without being
// called back.
void Toggle::setIsOnWithoutNotify(bool on) {
  is_on = on;
  updateGraphic();
}

void Toggle::setIsOn(bool on) {
  if (on == is_on) return;
  ToggleGroup* g = toggle_group.get();
  // In a group that may not be all off, the toggle that is on stays on.
  if (!on && g && !g->allow_switch_off && isActiveAndEnabled()) {
    // Switching off is refused unless another toggle in the group is on. With A on and B off,
    // clicking A changes nothing and raises no event; clicking B is the way to turn A off.
    bool other_on = false;
    for (auto& h : g->toggles())
      if (Toggle* t = h.get(); t && t != this && t->is_on) other_on = true;
    if (!other_on) return;
  }
  // The state is set before anyone is told, so listeners read the new value. The group comes next:
  // switching from A to B reports false on A before true on B.
  is_on = on;
  updateGraphic();
  if (on && g) g->notifyToggleOn(this);
  invokeCalls(on_value_changed_calls, is_on);
  on_value_changed_.invoke(is_on);
}

void Toggle::onPointerClick(const PointerEventData&) {
  if (!isActiveAndEnabled() || !isInteractable()) return;
  setIsOn(!is_on);
}

void ToggleGroup::registerToggle(Toggle* t) {
  // Registering twice has no effect, so setGroup and onEnable may both call this. Handles to
  // destroyed toggles are dropped before adding.
  for (auto& h : toggles_)
    if (h.get() == t) return;
  std::erase_if(toggles_, [](const Handle<Toggle>& h) { return !h; });
  toggles_.push_back(t);
}

void ToggleGroup::unregisterToggle(Toggle* t) {
  std::erase_if(toggles_, [t](const Handle<Toggle>& h) { return !h || h.get() == t; });
}

void ToggleGroup::notifyToggleOn(Toggle* on) {
  for (auto& h : toggles_) {
    Toggle* t = h.get();
    // Only toggles that were really on are changed, so those already off raise no event.
    if (t && t != on && t->isOn()) {
      t->setIsOnWithoutNotify(false);
      invokeCalls(t->on_value_changed_calls, false);
      t->onValueChanged().invoke(false);
    }
  }
}

bool ToggleGroup::anyTogglesOn() const {
  for (auto& h : toggles_)
    if (Toggle* t = h.get(); t && t->isOn()) return true;
  return false;
}

void ToggleGroup::setAllTogglesOff() {
  // Without lifting the rule for the moment, the last toggle that is on would refuse to go off in
  // setIsOn. The previous setting is put back afterwards.
  bool old = allow_switch_off;
  allow_switch_off = true;
  // Loops over a copy, because listeners called by setIsOn may add or remove toggles in the group.
  for (auto& h : std::vector<Handle<Toggle>>(toggles_))
    if (Toggle* t = h.get()) t->setIsOn(false);
  allow_switch_off = old;
}

// ---------------------------------------------------------------- Slider

float Slider::clampValue(float v) const {
  // Accepts a range given in either order, since std::clamp needs its lower bound first.
  float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
  v = std::clamp(v, lo, hi);
  if (whole_numbers) v = std::round(v);
  return v;
}

void Slider::setValueWithoutNotify(float v) {
  current = clampValue(v);
  updateVisuals();
}

void Slider::setValue(float v) {
  float nv = clampValue(v);
  // Compares after clamping: at a maximum of 10, setting 15 on a slider already at 10 raises no
  // event. The visuals are refreshed either way.
  bool changed = nv != current;
  current = nv;
  updateVisuals();
  if (changed) {
    invokeCalls(on_value_changed_calls, current);
    on_value_changed_.invoke(current);
  }
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero; it shows as 0. A reversed range works: min 10, max 0 and
  // value 2.5 give -7.5 / -10 = 0.75.
  if (max_value == min_value) return 0;
  return std::clamp((current - min_value) / (max_value - min_value), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float n) { setValue(lerp(min_value, max_value, std::clamp(n, 0.0f, 1.0f))); }

void Slider::setRange(float min, float max) {
  min_value = min;
  max_value = max;
  // Fits the current value into the new range, raising the event if that changes it.
  setValue(current);
}

// Brings a value loaded from the scene into range and places the fill and handle, without raising
// the event.
void Slider::start() { setValueWithoutNotify(current); }

// Moves anchors only along the slider's axis and keeps the other axis as laid out. At n = 0.25,
// LeftToRight fills 0 to 0.25 with the handle at 0.25; RightToLeft fills 0.75 to 1 with the handle
// at 0.75.
void Slider::updateVisuals() {
  float n = normalizedValue();
  bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
  if (RectTransform* f = fill_rect.get()) {
    Vec2 mn = f->anchorMin(), mx = f->anchorMax();
    if (axis == 0) {
      mn.x = reverse ? 1 - n : 0;
      mx.x = reverse ? 1 : n;
    } else {
      mn.y = reverse ? 1 - n : 0;
      mx.y = reverse ? 1 : n;
    }
    f->setAnchors(mn, mx);
  }
  if (RectTransform* h = handle_rect.get()) {
    Vec2 mn = h->anchorMin(), mx = h->anchorMax();
    float p = reverse ? 1 - n : n;
    if (axis == 0) mn.x = mx.x = p;
    else mn.y = mx.y = p;
    h->setAnchors(mn, mx);
  }
}

void Slider::setFromScreen(Vec2 screen) {
  // The fill's parent (or the slider itself) is the track.
  RectTransform* track = nullptr;
  if (RectTransform* f = fill_rect.get()) track = f->parentRect();
  if (!track) track = gameObject()->getComponent<RectTransform>();
  Canvas* canvas = gameObject()->getComponentInParent<Canvas>();
  if (!track || !canvas) return;
  // Goes through the canvas's world space into the track's local space, so the track's own
  // position, rotation and scale are accounted for.
  Vec3 local = track->transform().inverseTransformPoint(canvas->screenToWorld(screen));
  Rect r = track->rect();
  bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  // Share of the track from its left or bottom edge: local x 0 in a track with x = -50 and width
  // 200 gives 0.25, flipped to 0.75 for RightToLeft. A track without extent gives 0 before the
  // flip. Points beyond the ends are clamped in setNormalizedValue.
  float n = horizontal ? (r.width > 0 ? (local.x - r.x) / r.width : 0) : (r.height > 0 ? (local.y - r.y) / r.height : 0);
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) n = 1 - n;
  setNormalizedValue(n);
}

void Slider::onPointerDown(const PointerEventData& e) {
  // The base call records the press for the tint. The value then jumps to the touched point at
  // once, without waiting for a drag.
  Selectable::onPointerDown(e);
  if (isInteractable()) setFromScreen(e.position);
}

void Slider::onDrag(const PointerEventData& e) {
  // Tested again on each drag event, so a slider disabled in mid-drag stops following the pointer.
  if (isInteractable()) setFromScreen(e.position);
}

}  // namespace eng::ui
