/*
 * Plays the part of an ad network on the desktop: a load is a timer, its outcome comes from the
 * options, and StandInAdScreen displays the ads. A per-frame system ticks the live providers and
 * then issues the shows that --ads asked for. Within a provider, request starts a slot's timer,
 * tick notices that it has run out, and answer settles the slot and raises the events. A failed
 * slot is requested again after the request interval, and a full-screen ad uses up its slot until
 * fullscreenEnded asks for the next one.
 */
#include "ads/DesktopAdProvider.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <thread>

#include "ads/AdsInterop.h"
#include "ads/ManagerGoogle.h"
#include "ads/StandInAdScreen.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"

namespace Zell::ADS {

namespace {

// Holds plain pointers without owning them: the constructor adds each provider and the destructor
// takes it out. Being a local static, the list exists from its first use on, whatever the order of
// static initialisation.
std::vector<DesktopAdProvider*>& live() {
  static std::vector<DesktopAdProvider*> v;
  return v;
}

std::string lower(std::string s) {
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::optional<StandInFill> fillFromText(const std::string& text) {
  const std::string t = lower(text);
  if (t == "ok" || t == "fill") return StandInFill::Ok;
  if (t == "fail") return StandInFill::Fail;
  if (t == "nofill") return StandInFill::NoFill;
  if (t == "timeout") return StandInFill::Timeout;
  return std::nullopt;
}

std::optional<AdNetwork> networkFromText(const std::string& text) {
  const std::string t = lower(text);
  for (auto& [value, name] : eng::EnumNames<AdNetwork>::table())
    if (lower(name) == t) return value;
  return std::nullopt;
}

// Gives nothing unless the whole text is a number of at least zero. stof stops at the first
// character it can't use, so "5s" is caught by comparing used with the length; an empty text makes
// it throw, which ends in nullopt as well.
std::optional<float> seconds(const std::string& text) {
  try {
    std::size_t used = 0;
    float v = std::stof(text, &used);
    if (used == text.size() && v >= 0) return v;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

const char* kindName(DesktopAdProvider::Kind k) {
  switch (k) {
    case DesktopAdProvider::Kind::Banner: return "banner";
    case DesktopAdProvider::Kind::Native: return "native";
    case DesktopAdProvider::Kind::Interstitial: return "interstitial";
    case DesktopAdProvider::Kind::Rewarded: return "rewarded";
  }
  return "";
}

const char* fillName(StandInFill f) {
  switch (f) {
    case StandInFill::Ok: return "ok";
    case StandInFill::Fail: return "fail";
    case StandInFill::NoFill: return "nofill";
    case StandInFill::Timeout: return "timeout";
  }
  return "";
}

constexpr const char* kOptionHelp =
    "the desktop ad stand-in: ok, fail, nofill or timeout for every network,\n"
    "                        NETWORK=MODE for one (HomeAds=nofill), threads (callbacks from a\n"
    "                        worker thread), banner (show the small banner), interstitial=S and\n"
    "                        rewarded=S (ask for one after S game seconds); comma-separated";

// Only checks the text; the parsed options are thrown away, and StandInOptions::load parses the
// value again when it builds the real ones. An empty return means the value was accepted.
FB_COMMAND_LINE_OPTION("--ads", "MODES", kOptionHelp, [](const std::string& value) {
  std::string error;
  StandInOptions o;
  o.parse(value, &error);
  return error.empty() ? std::string() : "--ads: " + error;
});

// What --ads asks the game to request, once per session.
struct Requests {
  bool loaded = false, banner_done = false, interstitial_done = false, rewarded_done = false;
  StandInOptions options;
};
Requests& requests() {
  static Requests r;
  return r;
}

void runRequests() {
  Requests& r = requests();
  // Leaving before any flag is set keeps the requests pending until a provider exists and
  // ads_ready is true.
  if (live().empty() || !AdsInterop::ads_ready) return;
  if (!r.loaded) {
    // Copied once from the provider that registered first, so later changes to the list of live
    // providers don't affect the requests.
    r.options = live().front()->options();
    r.loaded = true;
  }
  if (r.options.show_banner && !r.banner_done) {
    // Set before the call and whatever comes of it, so a request that finds no ad is not repeated
    // on the next frame.
    r.banner_done = true;
    ManagerGoogle::ShowSmallBanner(false, AdPosition::Bottom_Centered);
  }
  const double t = eng::Time::time();
  // Measured in game time, unlike the loads: interstitial=5 fires on the first frame at or after 5
  // seconds that gets past the checks above.
  if (r.options.interstitial_at && !r.interstitial_done && t >= *r.options.interstitial_at) {
    r.interstitial_done = true;
    ManagerGoogle::ShowInterstitial(false, true);
  }
  if (r.options.rewarded_at && !r.rewarded_done && t >= *r.options.rewarded_at) {
    r.rewarded_done = true;
    ManagerGoogle::ShowRewardedVideoAd(false, true);
  }
}

FB_ENGINE_MODULE(eng::EngineModule{"DesktopAdProvider", 64,
                                   [](const eng::EngineConfig&) {
                                     // The static requests would otherwise carry their done flags
                                     // into the next start and suppress its shows.
                                     requests() = Requests{};
                                     eng::Engine::addSystem(eng::Phase::FrameStart, "DesktopAdProvider.tick", [] {
                                       // Ticking first lets a load that finishes in this frame
                                       // serve a request made in the same frame.
                                       DesktopAdProvider::tickAll();
                                       runRequests();
                                     }, 50);
                                   },
                                   [] { requests() = Requests{}; }});

}  // namespace

// ---------------------------------------------------------------- options

StandInFill StandInOptions::fillOf(AdNetwork network) const {
  // An entry for the network wins over the general mode: with "nofill,HomeAds=ok", HomeAds fills
  // and the others don't.
  auto it = network_fill.find(network);
  return it != network_fill.end() ? it->second : fill;
}

// Changes only what the text names and leaves the other fields as they were, so calls can be
// layered. Items are applied from left to right, a later one replacing an earlier one. An item
// that isn't understood is collected for the error while the rest still take effect, so a false
// result does not mean that nothing changed.
bool StandInOptions::parse(const std::string& text, std::string* error) {
  std::stringstream in(text);
  std::string item;
  std::string bad;
  while (std::getline(in, item, ',')) {
    // Removes white space inside an item too, so "HomeAds = nofill" reads as "HomeAds=nofill".
    item.erase(std::remove_if(item.begin(), item.end(), [](unsigned char c) { return std::isspace(c); }), item.end());
    if (item.empty()) continue;
    const auto eq = item.find('=');
    const std::string key = eq == std::string::npos ? item : item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (eq == std::string::npos) {
      if (auto f = fillFromText(key)) fill = *f;
      else if (lower(key) == "threads") worker_thread_callbacks = true;
      else if (lower(key) == "banner") show_banner = true;
      else bad += (bad.empty() ? "" : ", ") + item;
    } else if (lower(key) == "interstitial" || lower(key) == "rewarded") {
      // A negative or non-numeric time, as in rewarded=-1, is reported and leaves the option unset
      // or at its earlier value.
      auto s = seconds(value);
      if (!s) bad += (bad.empty() ? "" : ", ") + item;
      else if (lower(key) == "interstitial") interstitial_at = *s;
      else rewarded_at = *s;
    } else if (auto n = networkFromText(key)) {
      if (auto f = fillFromText(value)) network_fill[*n] = *f;
      else bad += (bad.empty() ? "" : ", ") + item;
    } else {
      bad += (bad.empty() ? "" : ", ") + item;
    }
  }
  if (!bad.empty() && error) *error = "not understood: " + bad;
  return bad.empty();
}

// Layers three sources: the struct's defaults, then the JSON resource, then --ads. Since parse
// only overwrites what it is given, a resource with "HomeAds=nofill" and a command line of "fail"
// leave HomeAds at nofill and put the other networks at fail.
StandInOptions StandInOptions::load() {
  StandInOptions o;
  if (auto json = eng::Resources::loadJson("Ads/DesktopStandIn")) {
    if (!json->is_object()) {
      eng::log::error("DesktopAdProvider: the resource Ads/DesktopStandIn is not a JSON object; defaults apply");
    } else {
      // A missing key is silently accepted; a wrong type or a negative number is logged. In both
      // cases out keeps its default.
      auto number = [&](const char* key, float& out) {
        auto it = json->find(key);
        if (it == json->end()) return;
        if (it->is_number() && it->get<double>() >= 0) out = it->get<float>();
        else eng::log::error(std::string("DesktopAdProvider: \"") + key + "\" must be a number >= 0; the default stays");
      };
      number("load_seconds", o.load_seconds);
      number("timeout_seconds", o.timeout_seconds);
      number("interstitial_close_seconds", o.interstitial_close_seconds);
      number("rewarded_seconds", o.rewarded_seconds);
      if (auto it = json->find("worker_thread_callbacks"); it != json->end() && it->is_boolean())
        o.worker_thread_callbacks = it->get<bool>();
      if (auto it = json->find("fill"); it != json->end()) {
        std::string error;
        // error is still empty here only when the value wasn't a string, because parse fills it
        // whenever it returns false.
        if (!it->is_string() || !o.parse(it->get<std::string>(), &error))
          eng::log::error("DesktopAdProvider: \"fill\" in Ads/DesktopStandIn: " +
                          (error.empty() ? std::string("must be a text") : error));
      }
    }
  }
  const auto& options = eng::Engine::config().options;
  if (auto it = options.find("--ads"); it != options.end()) {
    std::string error;
    if (!o.parse(it->second, &error)) eng::log::error("DesktopAdProvider: --ads " + error);
  }
  return o;
}

// ---------------------------------------------------------------- the provider

DesktopAdProvider::DesktopAdProvider(AdNetwork network, StandInOptions options)
    : network_(network), options_(std::move(options)) {
  // From here on tickAll reaches this object through its address, so the destructor has to take it
  // out again.
  live().push_back(this);
}

DesktopAdProvider::~DesktopAdProvider() {
  std::erase(live(), this);
  // The show calls handed this pointer to the screen, which must not keep it past the object's
  // life.
  StandInAdScreen::forget(this);
}

void DesktopAdProvider::tickAll() {
  // Handlers run during a tick may create or destroy providers. The copy keeps the loop valid, and
  // the search in the live list skips a provider destroyed earlier in the same pass; a new one
  // gets its first tick on the next frame.
  auto snapshot = live();
  for (auto* p : snapshot)
    if (std::find(live().begin(), live().end(), p) != live().end()) p->tick();
}

void DesktopAdProvider::trace(const char* call, nlohmann::json fields) const {
  fields["side"] = "provider";
  fields["net"] = std::string(eng::enumName(network_));
  fields["call"] = call;
  eng::trace::write("ads", std::move(fields));
}

void DesktopAdProvider::log(const std::string& text, bool error) {
  events_.OnMessageLogged.invoke("DesktopAdProvider(" + std::string(eng::enumName(network_)) + ") " + text, error);
}

// In both modes the handlers have finished when this returns, so callers may rely on their
// effects. In worker mode the calling thread is blocked meanwhile, so a handler that waits for
// that thread would hang.
void DesktopAdProvider::raise(const char* name, const std::function<void()>& raise_event) {
  trace("callback", {{"callback", name}, {"thread", options_.worker_thread_callbacks ? "worker" : "main"}});
  if (!options_.worker_thread_callbacks) {
    raise_event();
    return;
  }
  // A network's library reports from its own thread; this one is joined at once so the order of
  // the callbacks stays that of the calls.
  std::thread worker(raise_event);
  worker.join();
}

// The names agree with the key lists in AdsSettings, which is what lets DEMO and HOME resolve
// there: HomeAds asks for HOMEADS_BANNER_ID and HOMEADS_INTERSTITIAL_ID. A network outside the
// switch asks for nothing.
std::vector<std::string> DesktopAdProvider::GetNecessaryParams() const {
  const std::string n = [&] {
    switch (network_) {
      case AdNetwork::AdmobPlugin: return std::string("ADMOBPLUGIN");
      case AdNetwork::GoogleAds: return std::string("GOOGLEADS");
      case AdNetwork::HomeAds: return std::string("HOMEADS");
      case AdNetwork::MidGAD: return std::string("MIDGAD");
      case AdNetwork::HighGAD: return std::string("HIGHGAD");
      default: return std::string();
    }
  }();
  if (n.empty()) return {};
  return {n + "_BANNER_ID", n + "_INTERSTITIAL_ID"};
}

void DesktopAdProvider::SetRequestInterval(float interval) {
  // Read when a load is answered, so a retry that is already scheduled keeps its old time.
  request_interval_ = interval;
  trace("SetRequestInterval", {{"interval", interval}});
}

void DesktopAdProvider::Init(bool ads_enabled, bool children_tagged, bool for_families, bool non_personalized,
                             const AdParams& settings) {
  ads_enabled_ = ads_enabled;
  params_ = settings;
  // Lets a later EnableAds start loads; before Init it only sets the flag and raises its events.
  initialised_ = true;
  nlohmann::json ids = nlohmann::json::object();
  for (auto& [k, v] : settings) ids[k] = v;
  trace("Init", {{"ads_enabled", ads_enabled}, {"children_tagged", children_tagged}, {"for_families", for_families},
                 {"non_personalized", non_personalized}, {"ids", ids}, {"fill", fillName(options_.fillOf(network_))}});
  log(std::string("Initializing with ads_enabled=") + BoolText(ads_enabled));
  // Rewarded videos stay available with ads switched off.
  if (ads_enabled_) {
    request(Kind::Banner);
    request(Kind::Native);
    request(Kind::Interstitial);
  }
  request(Kind::Rewarded);
}

// Does nothing while a load is running or an ad is ready, so callers needn't check. A failed slot
// is loaded again at once, without waiting for its retry time.
void DesktopAdProvider::request(Kind kind) {
  Slot& s = slot(kind);
  if (s.state == Load::Loading || s.state == Load::Ready) return;
  s.state = Load::Loading;
  s.retry = false;
  const double now = eng::Time::unscaledTime();
  const bool never = options_.fillOf(network_) == StandInFill::Timeout;
  // Unscaled time lets loads go on while game time is slowed or stopped. At time 10 with
  // load_seconds of 2, the answer is due at 12.
  s.answer_at = now + (never ? options_.timeout_seconds : options_.load_seconds);
  trace("load", {{"kind", kindName(kind)}});
}

// Settles the slot before raising any event, so a handler already sees the new state and can show
// the ad straight away.
void DesktopAdProvider::answer(Kind kind, bool timed_out) {
  Slot& s = slot(kind);
  const StandInFill fill = options_.fillOf(network_);
  const bool ok = fill == StandInFill::Ok && !timed_out;
  s.state = ok ? Load::Ready : Load::Failed;
  s.retry = !ok;
  // For a failed slot the field now holds the time of the next try: a failure at 12 with an
  // interval of 30 is retried from 42 on. A ready slot doesn't use it.
  s.answer_at = eng::Time::unscaledTime() + request_interval_;
  const char* result = ok ? "loaded" : timed_out ? "timeout" : fill == StandInFill::NoFill ? "nofill" : "failed";
  trace("loaded", {{"kind", kindName(kind)}, {"result", result}});
  // Only the fail mode is logged as an error; nofill and timeout go out as ordinary messages.
  if (!ok) log(std::string("load of the ") + kindName(kind) + " ad: " + result, fill == StandInFill::Fail);
  const AdNetwork n = network_;
  AdProviderEvents& e = events_;
  switch (kind) {
    case Kind::Banner:
      raise("OnBannerEvent", [&e, n, ok] { e.OnBannerEvent.invoke(n, ok); });
      raise("OnBannerReadyChanged", [&e] { e.OnBannerReadyChanged.invoke(); });
      break;
    case Kind::Native:
      raise("OnNativeEvent", [&e, n, ok] { e.OnNativeEvent.invoke(n, ok); });
      raise("OnNativeReadyChanged", [&e] { e.OnNativeReadyChanged.invoke(); });
      break;
    case Kind::Interstitial:
      raise("OnInterstitialEvent", [&e, n, ok] { e.OnInterstitialEvent.invoke(n, ok); });
      break;
    case Kind::Rewarded:
      raise("OnRewardedEvent", [&e, n, ok] { e.OnRewardedEvent.invoke(n, ok); });
      break;
  }
}

void DesktopAdProvider::tick() {
  const double now = eng::Time::unscaledTime();
  // The index doubles as the Kind, so slots_ must follow the order of the enum's values, and a
  // further kind needs a higher bound.
  for (int i = 0; i < 4; ++i) {
    const Kind kind = static_cast<Kind>(i);
    Slot& s = slots_[i];
    if (s.state == Load::Loading && now >= s.answer_at) {
      answer(kind, options_.fillOf(network_) == StandInFill::Timeout);
    } else if (s.state == Load::Failed && s.retry && now >= s.answer_at) {
      // With ads off, a failed banner, native or interstitial slot stays failed with its retry
      // pending, while rewarded videos keep trying.
      const bool wanted = kind == Kind::Rewarded || ads_enabled_;
      if (wanted) {
        s.state = Load::Idle;
        request(kind);
      }
    }
  }
}

// A loaded banner stays in its slot while ads are off and becomes available again once they are
// switched on.
bool DesktopAdProvider::IsBannerAdAvailable() { return ads_enabled_ && loadState(Kind::Banner) == Load::Ready; }
bool DesktopAdProvider::IsNativeAdAvailable() { return ads_enabled_ && loadState(Kind::Native) == Load::Ready; }

bool DesktopAdProvider::ShowInterstitialAd() {
  const bool ready = ads_enabled_ && loadState(Kind::Interstitial) == Load::Ready;
  bool shown = false;
  if (ready) shown = StandInAdScreen::instance()->showFullscreen(this, StandInAdScreen::Fullscreen::Interstitial,
                                                                 options_.interstitial_close_seconds);
  trace("ShowInterstitialAd", {{"shown", shown}});
  // If the screen did not take the ad, the slot is left as it is, so a ready ad can still be shown
  // later.
  if (!shown) return false;
  slot(Kind::Interstitial).state = Load::Idle;  // used: the next one loads once this one closes
  raise("OnInterstitialShown", [this] { events_.OnInterstitialShown.invoke(); });
  return true;
}

bool DesktopAdProvider::ShowRewardedAd() {
  // ads_enabled_ is left out on purpose here, in line with Init, which loads rewarded videos in
  // either case.
  const bool ready = loadState(Kind::Rewarded) == Load::Ready;
  bool shown = false;
  if (ready) shown = StandInAdScreen::instance()->showFullscreen(this, StandInAdScreen::Fullscreen::Rewarded,
                                                                 options_.rewarded_seconds);
  trace("ShowRewardedAd", {{"shown", shown}});
  if (!shown) return false;
  slot(Kind::Rewarded).state = Load::Idle;
  raise("OnRewardedShown", [this] { events_.OnRewardedShown.invoke(); });
  return true;
}

// The reward is reported before the close, and the close is reported whether or not a reward was
// earned. The next load is requested after the handlers have run, so its timer starts only then.
void DesktopAdProvider::fullscreenEnded(Kind kind, bool rewarded) {
  if (kind == Kind::Rewarded) {
    if (rewarded) raise("OnRewardedCompleted", [this] { events_.OnRewardedCompleted.invoke(); });
    raise("OnRewardedClosed", [this] { events_.OnRewardedClosed.invoke(); });
    request(Kind::Rewarded);
  } else {
    raise("OnInterstitialClosed", [this] { events_.OnInterstitialClosed.invoke(); });
    if (ads_enabled_) request(Kind::Interstitial);
  }
}

void DesktopAdProvider::ShowBannerAd(bool show) {
  // A show without a ready banner counts as a hide and isn't remembered, so the caller has to ask
  // again once the banner has loaded.
  const bool on = show && IsBannerAdAvailable();
  trace("ShowBannerAd", {{"show", show}, {"shown", on}});
  if (on == banner_shown_) return;
  banner_shown_ = on;
  updateBannerView();
}

void DesktopAdProvider::ShowNativeAd(bool show) {
  const bool on = show && IsNativeAdAvailable();
  trace("ShowNativeAd", {{"show", show}, {"shown", on}});
  if (on == native_shown_) return;
  native_shown_ = on;
  updateBannerView();
}

void DesktopAdProvider::RefreshBannerAd(AdPosition ad_pos, AdSize ad_size) {
  // Undefined keeps the last position, whereas the size is replaced each time. Both are stored
  // while the banner is hidden and apply when it is next shown.
  if (ad_pos != AdPosition::Undefined) banner_pos_ = ad_pos;
  banner_size_ = ad_size;
  trace("RefreshBannerAd", {{"pos", std::string(eng::enumName(ad_pos))}, {"size", ad_size.ToString()}});
  if (banner_shown_) updateBannerView();
}

void DesktopAdProvider::RefreshNativeAd(AdPosition ad_pos, AdSize ad_size) {
  if (ad_pos != AdPosition::Undefined) native_pos_ = ad_pos;
  native_size_ = ad_size;
  trace("RefreshNativeAd", {{"pos", std::string(eng::enumName(ad_pos))}, {"size", ad_size.ToString()}});
  if (native_shown_) updateBannerView();
}

// Brings both strips in line with the two flags, whichever of them changed, so the screen also
// receives repeated shows and hides for the other strip.
void DesktopAdProvider::updateBannerView() {
  StandInAdScreen* screen = StandInAdScreen::instance();
  if (banner_shown_) screen->showStrip(this, StandInAdScreen::Strip::Banner, banner_pos_, banner_size_);
  else screen->hideStrip(this, StandInAdScreen::Strip::Banner);
  if (native_shown_) screen->showStrip(this, StandInAdScreen::Strip::Native, native_pos_, native_size_);
  else screen->hideStrip(this, StandInAdScreen::Strip::Native);
}

// Takes down the strips but leaves the slots alone: a load under way is still answered, and a
// ready ad is kept for EnableAds.
void DesktopAdProvider::DisableAds() {
  ads_enabled_ = false;
  trace("DisableAds");
  banner_shown_ = native_shown_ = false;
  updateBannerView();
}

void DesktopAdProvider::EnableAds() {
  ads_enabled_ = true;
  trace("EnableAds");
  if (initialised_) {
    request(Kind::Banner);
    request(Kind::Native);
    request(Kind::Interstitial);
  }
  // Availability depends on ads_enabled_ as well as on the slot, so a banner loaded earlier
  // becomes available here without a new load, and listeners need telling.
  raise("OnBannerReadyChanged", [this] { events_.OnBannerReadyChanged.invoke(); });
  raise("OnNativeReadyChanged", [this] { events_.OnNativeReadyChanged.invoke(); });
}

}  // namespace Zell::ADS
