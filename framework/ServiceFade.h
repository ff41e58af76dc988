#pragma once
// The fade panel over the screen during scene switches, its progress displays, and the service
// message shown while resources download.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/AgentObject.h"

namespace Zell {

class ServiceFade : public AgentObject<ServiceFade> {
 public:
  static constexpr const char* kQualifiedName = "Zell.ServiceFade";
  // Fades the panel (created from the template "FadeScreen" at the first position of the service
  // canvas) to `target_alpha` over `duration` real seconds, then calls `callback`. Without a panel
  // the callback runs at once.
  static void FadeScreen(float target_alpha, float duration, std::function<void()> callback);
  // Moves a canvas group's alpha to `target` at a steady rate in real time; with `toggle` the group's
  // object is shown before fading in and hidden after fading out.
  static eng::Routine GroupFade(eng::Handle<eng::ui::CanvasGroup> group, float target, float duration,
                                std::function<void()> callback, bool toggle);

  eng::Handle<eng::ui::CanvasGroup> fade_group;
  std::vector<eng::Handle<eng::GameObject>> children;
  eng::Color default_Color;
  eng::Handle<eng::ui::Graphic> background;

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  eng::EventToken progress_token_ = 0;
};

class ServiceMessage : public AgentObject<ServiceMessage> {
 public:
  static constexpr const char* kQualifiedName = "Zell.ServiceMessage";
  static ServiceMessage* Show(const std::string& message, float duration = 0);
  static void Hide(float delay = 0);
  static void SetMessageText(const std::string& text);
  // The text that follows the byte counts while a table downloads (the localization sets it).
  static inline std::function<std::string()> DownloadText = [] { return std::string(" Please wait, the update is downloading."); };

  void SetPosition(int anchor);
  void SetAlligment(int anchor);
  void SetMessage(const std::string& text);

  eng::Handle<eng::ui::Text> message;
  bool bare = false;  // the template was missing: a stand-in on which every operation does nothing

 protected:
  void awake() override;

 private:
  eng::SequenceHandle pending_hide_;
};

// Progress displays on the fade panel's children: each takes its own element when it wakes, resets
// it when enabled and follows the loader's progress while enabled.
class ProgressDisplay : public eng::Component {
 protected:
  void onEnable() override;
  void onDisable() override;
  virtual void Reset() = 0;
  virtual void Show(float progress) = 0;

 private:
  eng::EventToken token_ = 0;
};

class LoadingIndicator : public ProgressDisplay {
 public:
  eng::Handle<eng::ui::Image> indicator;

 protected:
  void awake() override;
  void Reset() override;
  void Show(float progress) override;
};

class LoadingPercent : public ProgressDisplay {
 public:
  eng::Handle<eng::ui::Text> percent_field;
  static std::string Format(float progress);

 protected:
  void awake() override;
  void Reset() override;
  void Show(float progress) override;
};

class LoadingProgressRect : public ProgressDisplay {
 public:
  eng::Handle<eng::ui::RectTransform> transform;

 protected:
  void awake() override;
  void Reset() override;
  void Show(float progress) override;
};

}  // namespace Zell
