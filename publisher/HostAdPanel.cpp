#include "publisher/HostAdPanel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"

namespace publisher {

namespace {

eng::Handle<HostAdPanel> panel_instance;

FB_ENGINE_MODULE(eng::EngineModule{"PublisherHostAd", 42, nullptr, [] { panel_instance.reset(); }});

const char* kindName(HostAdPanel::Kind k) {
  switch (k) {
    case HostAdPanel::Kind::Interstitial: return "interstitial";
    case HostAdPanel::Kind::Video: return "video";
    case HostAdPanel::Kind::Page: return "page";
  }
  return "";
}

}  // namespace

FB_COMPONENT(HostAdPanel, "HostAdPanel") { r.method("Close", &HostAdPanel::close); }

HostAdPanel* HostAdPanel::instance() {
  if (HostAdPanel* p = panel_instance.get()) return p;
  eng::GameObject* go = eng::GameObject::create(kObjectName);
  eng::GameObject::dontDestroyOnLoad(go);
  HostAdPanel* p = go->addComponent<HostAdPanel>();
  panel_instance = p;
  return p;
}

bool HostAdPanel::show(std::string placement, Kind kind, std::string caption, double seconds,
                       std::function<void(Ending)> on_gone) {
  if (visible_) return false;
  visible_ = true;
  kind_ = kind;
  placement_ = std::move(placement);
  caption_ = std::move(caption);
  remaining_ = seconds;
  on_gone_ = std::move(on_gone);
  ++shown_count_;
  eng::trace::write("host_ad", {{"placement", placement_}, {"kind", kindName(kind_)}, {"state", "shown"}});
  return true;
}

void HostAdPanel::close() {
  if (visible_) hide(Ending::Closed);
}

void HostAdPanel::update() {
  if (!visible_) return;
  remaining_ -= eng::Time::unscaledDeltaTime();
  if (remaining_ <= 0) hide(Ending::Finished);
}

void HostAdPanel::hide(Ending ending) {
  visible_ = false;
  remaining_ = 0;
  eng::trace::write("host_ad", {{"placement", placement_},
                                {"kind", kindName(kind_)},
                                {"state", ending == Ending::Finished ? "finished" : "closed"}});
  auto gone = std::move(on_gone_);
  on_gone_ = nullptr;
  if (gone) gone(ending);
}

void HostAdPanel::onDestroy() { on_gone_ = nullptr; }

}  // namespace publisher
