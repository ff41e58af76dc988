/*
 * Decides which registered link panel may be seen and tells listeners whether screen space is
 * taken. Ad events, dialogue hooks and scene components only alter the list or one of two ad
 * flags, then call Update, which works out the whole picture again from that state. The list holds
 * raw pointers, so a view has to leave it before it is destroyed.
 */
#include "engagement/ExternalLinksManager.h"

#include <algorithm>
#include <map>
#include <memory>

#include "ads/ManagerGoogle.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Trace.h"
#include "framework/Startup.h"
#include "framework/pause/DialoguePanel.h"

namespace Zell::Engagement {

namespace {

ZELL_STATIC_STARTUP(ExternalLinksManager, &ExternalLinksManager::Subscribe);
FB_ENGINE_MODULE(eng::EngineModule{"ExternalLinksManager", 66, nullptr, [] { ExternalLinksManager::Reset(); }});

// A dialogue panel with external links, as the manager sees it: never static; hidden meanwhile,
// its panel rectangle is switched off.
class DialoguePanelView : public IExternalLinkView {
 public:
  explicit DialoguePanelView(DialoguePanel& panel) : panel_(&panel) {}
  bool IsStatic() const override { return false; }
  void Show(bool param) override {
    // Show does nothing when the panel or its rectangle can no longer be reached through its
    // handle.
    DialoguePanel* p = panel_.get();
    if (!p) return;
    if (eng::ui::RectTransform* r = p->pannel.get()) r->gameObject()->setActive(param);
  }

 private:
  eng::Handle<DialoguePanel> panel_;
};

// Owns the views of dialogue panels, keyed by panel address. The unique_ptr keeps each view at one
// address, which links_list relies on.
std::map<const DialoguePanel*, std::unique_ptr<DialoguePanelView>>& panelViews() {
  static std::map<const DialoguePanel*, std::unique_ptr<DialoguePanelView>> m;
  return m;
}

}  // namespace

FB_COMPONENT(Zell::Engagement::ExternalLinkComponent, "ExternalLinkComponent") {
  using C = Zell::Engagement::ExternalLinkComponent;
  r.field("is_static", &C::is_static)
      .field("OnExternalLinkShow", &C::OnExternalLinkShow)
      .field("OnExternalLinkHide", &C::OnExternalLinkHide);
}

void ExternalLinkComponent::Show(bool param) { eng::ui::invokeCalls(param ? OnExternalLinkShow : OnExternalLinkHide); }

void ExternalLinksManager::Subscribe() {
  ADS::ManagerGoogle::AddOnInterstitialShown([] {
    is_interstitial_shown = true;
    Update();
  });
  ADS::ManagerGoogle::AddOnInterstitialClosed([] {
    is_interstitial_shown = false;
    Update();
  });
  ADS::ManagerGoogle::AddOnRewardedShown([] {
    is_rewarded_shown = true;
    Update();
  });
  ADS::ManagerGoogle::AddOnRewardedClosed([] {
    is_rewarded_shown = false;
    Update();
  });
  DialoguePanel::AddLinkHook = [](DialoguePanel& panel) {
    // A panel announced twice gets its existing view back, so AddLink sees a known pointer and
    // ignores it.
    auto& view = panelViews()[&panel];
    if (!view) view = std::make_unique<DialoguePanelView>(panel);
    AddLink(view.get());
  };
  DialoguePanel::DeleteLinkHook = [](DialoguePanel& panel) {
    auto it = panelViews().find(&panel);
    if (it == panelViews().end()) return;
    // Unregister first: erasing the map entry frees the view that links_list still points to.
    DeleteLink(it->second.get());
    panelViews().erase(it);
  };
}

void ExternalLinksManager::AddLink(IExternalLinkView* view) {
  if (!view || std::find(links_list.begin(), links_list.end(), view) != links_list.end()) return;
  links_list.push_back(view);
  Update();
}

void ExternalLinksManager::DeleteLink(IExternalLinkView* view) {
  auto it = std::find(links_list.begin(), links_list.end(), view);
  // A component that is disabled and then destroyed comes here twice; the second call ends here
  // without an event.
  if (it == links_list.end()) return;
  links_list.erase(it);
  Update();
}

void ExternalLinksManager::Update() {
  const bool fullscreen_ad = is_interstitial_shown || is_rewarded_shown;
  if (!links_list.empty()) {
    int chosen = -1;
    if (!fullscreen_ad) {
      // Searches from the newest. For static, non-static, static, index 2 is passed over and index
      // 1 is chosen; with all static, index 2 is.
      for (int i = static_cast<int>(links_list.size()) - 1; i >= 0 && chosen < 0; --i)
        if (!links_list[i]->IsStatic()) chosen = i;
      if (chosen < 0) chosen = static_cast<int>(links_list.size()) - 1;
    }
    // Show can run bindings that add or remove links, so the loop walks a copy.
    auto snapshot = links_list;
    for (int i = 0; i < static_cast<int>(snapshot.size()); ++i) snapshot[i]->Show(i == chosen);
    if (chosen >= 0) {
      eng::trace::write("ads", {{"side", "links"}, {"visible", true}, {"panels", snapshot.size()}});
      OnExternalLinksVisible.invoke(true);
      return;
    }
  }
  // Reached with no panel chosen. During an ad the event still carries true, so banners stay away
  // even when the list is empty.
  eng::trace::write("ads", {{"side", "links"}, {"visible", fullscreen_ad}, {"panels", links_list.size()}});
  OnExternalLinksVisible.invoke(fullscreen_ad);
}

void ExternalLinksManager::Reset() {
  // The pointers go before panelViews frees the views behind them.
  links_list.clear();
  OnExternalLinksVisible.clear();
  is_interstitial_shown = is_rewarded_shown = false;
  panelViews().clear();
}

}  // namespace Zell::Engagement
