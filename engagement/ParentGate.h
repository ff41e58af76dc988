#pragma once
// The parent gate: anything that leaves the game (a store page, a mail or web link, a promo icon)
// first asks for a grown-up. The gate shows a short instruction, speaks a prompt in the current
// language (so a child who cannot read yet knows to fetch a parent) and waits for one button to be
// pressed and held for 3 s. Only a completed hold runs the action; anything else — releasing early,
// sliding off the button, a tap anywhere else, the back key, a scene change — closes the gate and
// the action is dropped.
//
//   ParentGate::Request([url] { eng::Platform::openURL(url); }, "policy");
//   ParentGate::OpenURL("mailto:help@example.org", "email");   // the same for a plain link
//
// The setting "ParentGateOn" (preference, 1 by default) turns the gate off: with 0, a request runs
// its action at once. The settings panel's switch for it is `ParentGateSettingSwitch`
// (engagement/settings/SettingsRows.h): switching the gate off there must pass the gate itself.
//
// The gate is the template "UI/ParentGate" (its own canvas above every other one), made in the active
// scene, and open as an in-game covering view: the game keeps running (the prompt is heard), the
// back key and every pointer go to the gate alone. Trace: "parent_gate" {"state": "open" | "passed"
// | "closed", "what", "why"}.

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/CoveringView.h"
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace Zell::Engagement {

class ParentGatePanel;

class ParentGate {
 public:
  static constexpr const char* kSettingKey = "ParentGateOn";
  static constexpr const char* kTemplate = "UI/ParentGate";
  static constexpr const char* kVoiceClip = "parent-gate";
  static constexpr const char* kViewName = "ParentGate";
  static constexpr float kHoldSeconds = 3.0f;

  // The setting (on unless switched off).
  static bool Enabled();
  static void SetEnabled(bool on);  // writes the preference (flushed next frame)

  // Runs `on_passed` after a completed hold, or at once when the gate is switched off. `what` names
  // the link in the trace and the log. False (and nothing happens) while a gate is already open or
  // when the gate cannot be made (logged).
  static bool Request(std::function<void()> on_passed, std::string what = "");
  // Request with eng::Platform::openURL(url) as the action.
  static bool OpenURL(std::string url, std::string what = "");

  static bool IsOpen();
  static ParentGatePanel* Current();
  // Closes an open gate without running its action.
  static void Close();
};

// The hold button: press and keep the finger on it.
class ParentGateHoldButton : public eng::Component, public eng::ui::PointerHandler {
 public:
  eng::Handle<eng::ui::Image> ring;  // filled radially as the hold goes on

  bool handlesDown() const override { return true; }
  bool handlesDrag() const override { return true; }
  void onPointerDown(const eng::ui::PointerEventData& e) override;
  void onPointerUp(const eng::ui::PointerEventData& e) override;
  void onBeginDrag(const eng::ui::PointerEventData& e) override { onDrag(e); }
  void onDrag(const eng::ui::PointerEventData& e) override;

  bool holding() const { return holding_; }
  float held() const { return held_; }

 protected:
  void update() override;

 private:
  void showProgress();
  bool holding_ = false;
  float held_ = 0;
};

// On the template's root: a tap on anything of the gate but the hold button closes it.
class ParentGatePanel : public eng::Component, public eng::ui::PointerHandler {
 public:
  float hold_seconds = ParentGate::kHoldSeconds;

  // What a tap outside the button does (also the back key and an early release).
  void Close(const std::string& why);
  void CloseButton() { Close("close button"); }  // for a close button's binding
  // A completed hold.
  void Pass();

  const std::string& what() const { return what_; }
  bool handlesClick() const override { return true; }
  void onPointerClick(const eng::ui::PointerEventData&) override { Close("tap"); }

 protected:
  void onDestroy() override;

 private:
  friend class ParentGate;
  void open(std::function<void()> on_passed, std::string what);
  void finish(bool passed, const std::string& why);
  std::function<void()> on_passed_;
  std::string what_;
  eng::CoveringView::Id view_ = 0;
  bool finished_ = false;
};

}  // namespace Zell::Engagement
