#pragma once
// External-link panels: anything on screen that can take the child out of the game (a promo strip,
// a menu with a store link). At most one registered panel is shown at a time — the last one that is
// not static, or the last one when all are static — none while an interstitial or a rewarded video
// is on screen, and the ads facade is told whether a panel is visible so that banners keep out of
// its way.
//
//   ExternalLinksManager::AddLink(&view);     // a panel appears (ExternalLinkComponent does it when enabled)
//   ExternalLinksManager::DeleteLink(&view);  // and goes

#include <vector>

#include "ads/AtomicEvent.h"
#include "engine/core/Component.h"
#include "engine/ui/Controls.h"

namespace Zell::Engagement {

class IExternalLinkView {
 public:
  virtual ~IExternalLinkView() = default;
  // A static panel yields to panels that are not.
  virtual bool IsStatic() const = 0;
  virtual void Show(bool param) = 0;
};

class ExternalLinksManager {
 public:
  static inline std::vector<IExternalLinkView*> links_list;
  static inline ADS::AtomicEvent<bool> OnExternalLinksVisible;
  static inline bool is_interstitial_shown = false;
  static inline bool is_rewarded_shown = false;

  // The start-up routine: follows the facade's interstitial and rewarded shown/closed events, and
  // tracks the dialogue panels that hold external links.
  static void Subscribe();
  static void AddLink(IExternalLinkView* view);
  static void DeleteLink(IExternalLinkView* view);
  static void Update();
  static void Reset();
};

// A panel set up in a scene: registered while enabled; Show runs its show or hide bindings.
//   {"type": "ExternalLinkComponent", "is_static": false,
//    "OnExternalLinkShow": [{"target": {"ref": "Panel"}, "component": "GameObject", "method": "SetActive", "arg": true}],
//    "OnExternalLinkHide": [{"target": {"ref": "Panel"}, "component": "GameObject", "method": "SetActive", "arg": false}]}
class ExternalLinkComponent : public eng::Component, public IExternalLinkView {
 public:
  bool is_static = false;
  std::vector<eng::ui::PersistentCall> OnExternalLinkShow, OnExternalLinkHide;

  bool IsStatic() const override { return is_static; }
  void Show(bool param) override;

 protected:
  void onEnable() override { ExternalLinksManager::AddLink(this); }
  void onDisable() override { ExternalLinksManager::DeleteLink(this); }
  void onDestroy() override { ExternalLinksManager::DeleteLink(this); }
};

}  // namespace Zell::Engagement
