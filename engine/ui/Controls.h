#pragma once
// Interactive controls: Button, Toggle, ToggleGroup, Slider, all Selectables with an interactable
// flag and a colour-tint transition on their target graphic.
//
// Scene files bind a control's events to methods of components by name:
//   "onClick": [{"target": {"ref": "Path"}, "component": "TypeName", "method": "MethodName", "arg": ...}]
// The method is called through the component registry; "component": "GameObject" with the method
// "SetActive" switches the target object. Toggles and sliders pass their new value when no "arg" is
// given and the method takes one.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"

namespace eng::ui {

class Graphic;
class RectTransform;

struct PersistentCall {
  Handle<GameObject> target;
  std::string component;
  std::string method;
  nlohmann::json arg;  // null: none (or the event's value)
};

// Calls every binding (logs the ones that do not resolve).
void invokeCalls(const std::vector<PersistentCall>& calls, const nlohmann::json& value = nullptr);

class Selectable : public Component, public PointerHandler {
 public:
  bool interactable() const { return is_interactable; }
  void setInteractable(bool b) { is_interactable = b; }
  // Interactable and not inside a canvas group that switches interaction off.
  bool isInteractable() const;
  bool isPressed() const { return pressed_; }

  bool handlesDown() const override { return true; }
  void onPointerDown(const PointerEventData&) override;
  void onPointerUp(const PointerEventData&) override;

  // Editor fields.
  bool is_interactable = true;
  Handle<Graphic> target_graphic;
  Color normal_color = Color::white();
  Color highlighted_color{0.96f, 0.96f, 0.96f, 1};
  Color pressed_color{0.78f, 0.78f, 0.78f, 1};
  Color disabled_color{0.78f, 0.78f, 0.78f, 0.5f};
  float color_multiplier = 1;

 protected:
  void awake() override;
  void lateUpdate() override;

 private:
  bool pressed_ = false;
};

class Button : public Selectable {
 public:
  // Listeners added in code, called after the bindings of the scene file.
  Event<>& onClick() { return on_click_; }
  // What a click does (also callable by code and tests).
  void press();

  bool handlesClick() const override { return true; }
  void onPointerClick(const PointerEventData&) override;

  std::vector<PersistentCall> on_click_calls;

 private:
  Event<> on_click_;
};

class ToggleGroup;

class Toggle : public Selectable {
 public:
  bool isOn() const { return is_on; }
  // Shows or hides the check graphic, informs the group and raises onValueChanged when it changes.
  void setIsOn(bool on);
  // Without raising the event.
  void setIsOnWithoutNotify(bool on);
  Event<bool>& onValueChanged() { return on_value_changed_; }
  ToggleGroup* group() const;
  void setGroup(ToggleGroup* g);

  bool handlesClick() const override { return true; }
  void onPointerClick(const PointerEventData&) override;

  bool is_on = true;
  Handle<Graphic> graphic;  // the check mark
  Handle<ToggleGroup> toggle_group;
  std::vector<PersistentCall> on_value_changed_calls;

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void updateGraphic();
  Event<bool> on_value_changed_;
};

class ToggleGroup : public Component {
 public:
  void registerToggle(Toggle* t);
  void unregisterToggle(Toggle* t);
  // A toggle was switched on: every other one goes off.
  void notifyToggleOn(Toggle* t);
  bool anyTogglesOn() const;
  void setAllTogglesOff();
  const std::vector<Handle<Toggle>>& toggles() const { return toggles_; }

  bool allow_switch_off = false;

 private:
  std::vector<Handle<Toggle>> toggles_;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
 public:
  float value() const { return current; }
  // Clamped to the range (and rounded with whole numbers); raises onValueChanged when it changes.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  float normalizedValue() const;
  void setNormalizedValue(float n);
  float minValue() const { return min_value; }
  float maxValue() const { return max_value; }
  void setRange(float min, float max);
  Event<float>& onValueChanged() { return on_value_changed_; }

  bool handlesDrag() const override { return true; }
  void onPointerDown(const PointerEventData& e) override;
  void onBeginDrag(const PointerEventData& e) override { onDrag(e); }
  void onDrag(const PointerEventData& e) override;

  float min_value = 0, max_value = 1;
  bool whole_numbers = false;
  float current = 0;
  SliderDirection direction = SliderDirection::LeftToRight;
  Handle<RectTransform> fill_rect;
  Handle<RectTransform> handle_rect;
  std::vector<PersistentCall> on_value_changed_calls;

 protected:
  void start() override;

 private:
  float clampValue(float v) const;
  void updateVisuals();
  void setFromScreen(Vec2 screen);
  Event<float> on_value_changed_;
};

}  // namespace eng::ui

namespace eng {
template <>
struct FieldCodec<ui::PersistentCall> {
  static bool read(const nlohmann::json& j, ui::PersistentCall& out, LoadContext& ctx);
};
}  // namespace eng

FB_ENUM_NAMES(eng::ui::SliderDirection, {eng::ui::SliderDirection::LeftToRight, "LeftToRight"},
              {eng::ui::SliderDirection::RightToLeft, "RightToLeft"},
              {eng::ui::SliderDirection::BottomToTop, "BottomToTop"},
              {eng::ui::SliderDirection::TopToBottom, "TopToBottom"});
