/*
 * Fetches a list of apps to promote, stores it with its icons, and announces each app once its
 * icon is at hand. After start-up the stored list is loaded first, then the server is asked if a
 * request is due. Both results pass through the filter and a weighted shuffle into promo_set;
 * missing icons are then queued, cached ones announced, and CacheIcon announces the rest as they
 * arrive. The routines share the static members and State, with blocking_access marking promo_set
 * as in use, and Reset wipes both.
 */
#include "engagement/PromoModule.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <system_error>

#include "engine/android/AndroidBridge.h"
#include "engine/android/StandIns.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/Trace.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/Platform.h"
#include "framework/ConstSettings.h"
#include "framework/Services.h"
#include "framework/Startup.h"
#include "localization/Languages.h"

namespace Zell::Engagement {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPackageManagerClass = "android.content.pm.PackageManager";

// What belongs to one run but is not in the class. Reset replaces it as a whole, so a new field
// needs no clean-up of its own.
struct State {
  bool receiving = false;
  int download_jobs = 0;                // queued or running icon jobs
  std::set<std::string> announced;      // apps announced in this run
  // The fixed seed holds only until StaticStartup reseeds it.
  std::mt19937 random{1};
  bool settings_loaded = false;
  PromoSettings settings;
  bool no_host_logged = false;
  std::vector<std::string> desktop_installed;
};
// Built on first use, so code that runs during static initialisation can already reach it.
State& S() {
  static State s;
  return s;
}

ZELL_STATIC_STARTUP(PromoModule, &PromoModule::StaticStartup);
FB_ENGINE_MODULE(eng::EngineModule{"PromoModule", 68, nullptr, [] { PromoModule::Reset(); }});

FB_COMMAND_LINE_OPTION("--promo-host", "URL",
                       "the promo server's base address (\"/Scr/\" is added when missing), e.g.\n"
                       "                        http://127.0.0.1:8080 for a local test server",
                       [](const std::string& value) {
                         // An empty result accepts the value; other text is the error. rfind with
                         // position 0 looks for the prefix at the very start only.
                         return value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0
                                    ? std::string()
                                    : std::string("--promo-host: an http:// or https:// address, not \"") + value + "\"";
                       });

void debugLog(const std::string& text) {
  if (PromoModule::debug) eng::log::info(text);
}

std::string clip(const std::string& text, std::size_t n = 2000) {
  // A text of 2500 bytes yields its first 2000, then "... (2500 bytes)".
  return text.size() <= n ? text : text.substr(0, n) + "... (" + std::to_string(text.size()) + " bytes)";
}

// Nothing when the file cannot be opened, which is the normal case on a first run; an empty file
// gives an empty string.
std::optional<std::string> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes beside the target and renames over it, so the target is either the old or the new file.
bool writeReplacing(const fs::path& target, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  fs::path tmp = target;
  tmp += ".part";
  {
    // The inner block closes the stream before the rename. The explicit flush brings out a late
    // write error, such as a full disk, while the old file is still untouched.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
      eng::log::error("PromoModule: cannot write " + tmp.string());
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    eng::log::error("PromoModule: cannot replace " + target.string() + ": " + ec.message());
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

void raisePackage(const PackageData& data) {
  // Marked before the handlers run, so a handler that sets off another announcement cannot get the
  // same app twice. An app stays marked even if a handler throws.
  if (!S().announced.insert(data.app_bundle).second) return;
  // An exception ends here in the log; otherwise it would break off the selection or download
  // routine that made the announcement.
  try {
    PromoModule::OnPackageReceived.invoke(data);
  } catch (const std::exception& e) {
    eng::log::error(std::string("PromoModule: an OnPackageReceived handler threw: ") + e.what());
  }
}

void setPublisher(const std::string& alias) {
  // An empty alias keeps the publisher known so far and raises no event.
  if (alias.empty()) return;
  PromoModule::publisher = alias;
  debugLog("PromoModule: publisher=" + alias);
  try {
    PromoModule::OnAccAliasReceived.invoke(alias);
  } catch (const std::exception& e) {
    eng::log::error(std::string("PromoModule: an OnAccAliasReceived handler threw: ") + e.what());
  }
}

// Announcing all: every app of the selection whose icon is cached (each once per run).
void announceAll() {
  if (PromoModule::blocking_access) return;
  // Held while the handlers run: a GetPromoItems call from inside one returns an empty list.
  PromoModule::blocking_access = true;
  // Handlers are outside code, so the loop walks a copy of the set.
  auto set = PromoModule::promo_set;
  for (const auto& item : set)
    if (PromoModule::icons_cache.count(item.app_bundle)) raisePackage(PromoModule::ToPackageData(item));
  PromoModule::blocking_access = false;
}

// The time limits are shared by both kinds of request; only the size limit differs between the set
// and an icon.
eng::net::RequestOptions requestOptions(std::size_t limit) {
  const auto& s = PromoModule::Settings();
  eng::net::RequestOptions o;
  o.connect_timeout = s.connect_timeout;
  o.total_timeout = s.request_timeout;
  o.max_body_bytes = limit;
  return o;
}

// Fetches one batch of icons, one after another. The jobs are taken by value because the routine
// outlives the call that started it.
eng::Routine downloader(std::vector<PackageInfo> jobs) {
  while (PromoModule::downloads_in_progress) co_await eng::wait::nextFrame();
  // No co_await lies between the end of the wait and this line, so another waiting batch finds the
  // flag set and goes on waiting.
  PromoModule::downloads_in_progress = true;
  const auto& settings = PromoModule::Settings();
  for (const auto& job : jobs) {
    if (!job.icon_url.empty()) {
      // At least one attempt is made even if the setting is 0 or less. Only failed requests go
      // round again; an answer of any kind ends the loop.
      for (int attempt = 1; attempt <= std::max(1, settings.icon_attempts); ++attempt) {
        auto req = eng::net::WebRequest::get(job.icon_url, requestOptions(settings.max_icon_bytes));
        while (!req->done()) co_await eng::wait::nextFrame();
        if (req->isError()) {
          debugLog("PromoModule: icon of " + job.app_bundle + " failed (attempt " + std::to_string(attempt) +
                   "): " + req->error());
          // No pause after the last attempt: with three attempts there are two waits.
          if (attempt < settings.icon_attempts) co_await eng::wait::realtime(settings.retry_delay);
          continue;
        }
        std::string error;
        auto icon = eng::Sprite::decode(job.app_bundle, req->body(), &error);
        if (!icon) {
          eng::log::warning("PromoModule: the icon of " + job.app_bundle + " is no image: " + error);
        } else if (icon->image()->width() < PromoModule::min_icon_width) {
          // A narrow icon is not cached, and an app without a cached icon is neither announced nor
          // listed by GetPromoItems.
          eng::log::warning("PromoModule: the icon of " + job.app_bundle + " is " +
                            std::to_string(icon->image()->width()) + " pixels wide (at least " +
                            std::to_string(PromoModule::min_icon_width) + " needed)");
        } else {
          // Stores the icon in the folder and in memory and announces the app if it is still
          // selected.
          PromoModule::CacheIcon(job.app_bundle, icon);
        }
        break;  // an answer that is no usable image is not asked for again
      }
    }
    // Counted down whatever became of the job, also for an empty address, or Downloading() would
    // stay true.
    --S().download_jobs;
  }
  PromoModule::downloads_in_progress = false;
}

void enqueueDownloads() {
  if (PromoModule::blocking_access) return;
  PromoModule::blocking_access = true;
  std::vector<PackageInfo> jobs;
  for (const auto& item : PromoModule::promo_set) {
    auto& q = PromoModule::enqueued_budnles;
    // A bundle stays in this list until CacheIcon removes it, so a second selection in the same
    // run does not queue its icon again.
    if (std::find(q.begin(), q.end(), item.app_bundle) != q.end()) continue;
    // An icon already cached (from the folder) needs no download.
    if (PromoModule::icons_cache.count(item.app_bundle)) continue;
    q.push_back(item.app_bundle);
    jobs.push_back({item.app_bundle, item.icon_url});
  }
  PromoModule::blocking_access = false;
  if (jobs.empty()) return;
  // Counted before the routine starts, so Downloading() is true from here on, even while the batch
  // waits for an earlier one.
  S().download_jobs += static_cast<int>(jobs.size());
  SequenceRunner::Start(downloader(std::move(jobs)), "PromoModule.Download");
}

// Puts the apps in weighted random order and publishes them as the new promo_set. The old set
// stays readable until the swap.
eng::Routine selection(std::vector<PromoItem> filtered) {
  std::vector<float> weights;
  for (const auto& item : filtered) weights.push_back(static_cast<float>(item.app_weight));
  std::vector<PromoItem> chosen;
  // WeightedOrder gives indices into the filtered list, which are turned back into items here.
  for (int i : WeightedOrder(weights, S().random)) chosen.push_back(filtered[static_cast<std::size_t>(i)]);
  while (PromoModule::blocking_access) co_await eng::wait::nextFrame();
  // The swap has no co_await inside, so no other routine sees a half-replaced set.
  PromoModule::blocking_access = true;
  PromoModule::promo_set = std::move(chosen);
  PromoModule::blocking_access = false;
  if (PromoModule::debug) {
    std::string order;
    for (const auto& item : PromoModule::promo_set) order += (order.empty() ? "" : ", ") + item.app_bundle;
    debugLog("PromoModule: selection " + order);
  }
  // Both calls read promo_set, so they follow the swap. Between them each app is covered: a
  // missing icon is queued, a cached one leads to an announcement at once.
  enqueueDownloads();
  announceAll();
}

void initPromoSet(const std::vector<PromoItem>& set) {
  auto filtered = PromoModule::FilterPromoSets(set);
  // If nothing survives the filter, the previous selection stays in place.
  if (filtered.empty()) return;
  SequenceRunner::Start(selection(std::move(filtered)), "PromoModule.Selection");
}

// Brings back the last good answer and its icons without the network. A missing or unreadable set
// ends it quietly; a missing or broken icon is left for the download.
void loadLocalResources() {
  const fs::path file = PromoModule::PromoFolder() / PromoModule::promo_data_file;
  auto text = readFile(file);
  if (!text) return;
  auto data = ParsePromoSet(*text);
  if (!data) return;
  for (const auto& item : data->promo_set) {
    if (PromoModule::icons_cache.count(item.app_bundle)) continue;
    const fs::path icon_file = PromoModule::PromoFolder() / (item.app_bundle + ".png");
    auto bytes = readFile(icon_file);
    if (!bytes) continue;
    std::string error;
    auto icon = eng::Sprite::decode(item.app_bundle, *bytes, &error);
    if (!icon) {
      eng::log::warning("PromoModule: the cached icon " + icon_file.string() + " is broken: " + error);
      continue;
    }
    // Set directly, since CacheIcon would write the same file again.
    PromoModule::icons_cache[item.app_bundle] = icon;  // already in the folder
  }
  setPublisher(data->pub);
  // Comes after the icons are loaded, so the selection finds them cached and does not queue them.
  initPromoSet(data->promo_set);
}

void storeResponse(const std::string& body) {
  // An empty answer leaves the stored date as it was, so it does not put off the next request.
  if (!body.empty()) {
    // The next request a day (and up to 22 hours) later, also for an answer that does not parse.
    std::uniform_int_distribution<int> hours(0, 22);
    // The interval is in days: with 1 day and a draw of 7, the next request is due 24 + 7 = 31
    // hours from now.
    auto next = PromoClock::now() +
                std::chrono::hours(static_cast<int>(24 * PromoModule::promo_set_update_interval) + hours(S().random));
    eng::Prefs::setString(PromoModule::last_promo_upd, FormatPromoDate(next));
    NextFrameCall::SavePrefs();
  }
  debugLog("PromoModule: Received PromoSet: " + clip(body));
  auto data = ParsePromoSet(body);
  if (!data) return;  // the last good set stays in the folder
  // The raw text is stored, and only after it has parsed. If writing fails, the set is still used
  // for this run.
  writeReplacing(PromoModule::PromoFolder() / PromoModule::promo_data_file, body);
  setPublisher(data->pub);
  initPromoSet(data->promo_set);
}

// Asks for the set, pausing between failed attempts. Both ways out clear the receiving flag,
// without which LoadPromoSet would refuse all further requests.
eng::Routine receive(std::string url) {
  debugLog("PromoModule: ReceivePromoSet " + url);
  const auto& settings = PromoModule::Settings();
  std::string error;
  for (int attempt = 1; attempt <= PromoModule::max_retry_efforts; ++attempt) {
    auto req = eng::net::WebRequest::get(url, requestOptions(settings.max_set_bytes));
    while (!req->done()) co_await eng::wait::nextFrame();
    if (!req->isError()) {
      // Cleared before the answer is handled, because storeResponse calls outside handlers that
      // may ask for a new load.
      S().receiving = false;
      storeResponse(req->body());
      co_return;
    }
    error = req->error();
    if (attempt < PromoModule::max_retry_efforts) co_await eng::wait::realtime(settings.retry_delay);
  }
  // All attempts failed: the stored date is unchanged, so a later LoadPromoSet may try again.
  S().receiving = false;
  if (PromoModule::debug) eng::log::warning("PromoModule: Receive PromoSet from Zell server failed: " + error);
}

PromoSettings readSettings() {
  PromoSettings s;
  auto j = eng::Resources::loadJson(PromoModule::kSettingsResource);
  // Without the resource the built-in defaults apply, and nothing is logged.
  if (!j) return s;
  if (!j->is_object()) {
    eng::log::error(std::string("PromoModule: the settings ") + PromoModule::kSettingsResource + " are not an object");
    return s;
  }
  // The type of the field decides which conversion is tried. A missing key leaves the default, and
  // so does a wrong type, because the conversion throws before anything is assigned.
  auto get = [&](const char* key, auto& field) {
    auto it = j->find(key);
    if (it == j->end()) return;
    try {
      field = it->get<std::decay_t<decltype(field)>>();
    } catch (const std::exception&) {
      eng::log::error(std::string("PromoModule: the setting \"") + key + "\" has the wrong type; the default stays");
    }
  };
  get("host", s.host);
  get("promo_key", s.promo_key);
  get("debug", s.debug);
  get("connect_timeout", s.connect_timeout);
  get("request_timeout", s.request_timeout);
  get("max_set_bytes", s.max_set_bytes);
  get("max_icon_bytes", s.max_icon_bytes);
  get("retry_delay", s.retry_delay);
  get("icon_attempts", s.icon_attempts);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- start-up

void PromoModule::StaticStartup() {
  // Set first, since debugLog is silent until this flag is on.
  debug = Settings().debug;
  S().random.seed(static_cast<std::mt19937::result_type>(eng::Random::next()));
  std::error_code ec;
  fs::create_directories(PromoFolder(), ec);
  if (ec) eng::log::error("PromoModule: cannot create " + PromoFolder().string() + ": " + ec.message());
  // A first run has no stored version, reads -1 and therefore takes this branch as well.
  if (eng::Prefs::getInt(promo_version_pref, -1) <= 15) {
    const std::string& key = Settings().promo_key;
    // The key serves as a file name here, so it must be non-empty and a package identifier before
    // it is joined to the folder.
    if (!key.empty() && IsPackageIdentifier(key)) fs::remove(PromoFolder() / key, ec);
    eng::Prefs::setString(last_promo_upd, "");
    eng::Prefs::setInt(promo_version_pref, promo_version);
    NextFrameCall::SavePrefs();
  }
  NextFrameCall::Add([] {
    // Stored data goes first, so known apps can be offered without waiting for the server.
    loadLocalResources();
    LoadPromoSet("", -1, false);
  });
}

void PromoModule::LoadPromoSet(std::string bundle, int platform, bool ignore_timer) {
  // This holds even with ignore_timer, which sets aside only the date: one request at a time.
  if (S().receiving) return;
  const auto now = PromoClock::now();
  const std::string text = eng::Prefs::getString(last_promo_upd, FormatPromoDate(now));
  // A date that cannot be read becomes the earliest possible time, so the request counts as due
  // instead of being blocked for good.
  const auto next = ParsePromoDate(text).value_or(PromoClock::time_point::min());
  if (next > now && !ignore_timer) return;
  const std::string host = Host();
  if (host.empty()) {
    if (!S().no_host_logged) debugLog("PromoModule: no promo host is set; nothing is requested");
    // Keeps the message to one per run, however often a load is tried.
    S().no_host_logged = true;
    return;
  }
  // An empty bundle and a negative platform stand for this app and the current platform.
  if (bundle.empty()) bundle = ConstSettings::GetApplicationAlias();
  if (platform < 0) platform = ServiceUtils::GetPlatform();
  const std::string locale(eng::enumName(Localization::Languages::GetLanguage()));
  // Set before the routine starts, so a second call right after this one is turned away.
  S().receiving = true;
  SequenceRunner::Start(receive(PromoRequestUrl(host, bundle, platform, locale, Settings().promo_key)),
                        "PromoModule.Receive");
}

// ---------------------------------------------------------------- reading

std::vector<PackageData> PromoModule::GetPromoItems(int required_items) {
  std::vector<PackageData> out;
  if (blocking_access) return out;
  blocking_access = true;
  for (const auto& item : promo_set) {
    // Zero or less means no limit. Asking for 2 from A, B, C when B has no icon gives A and C:
    // only apps with a cached icon count.
    if (required_items > 0 && static_cast<int>(out.size()) >= required_items) break;
    if (icons_cache.count(item.app_bundle)) out.push_back(ToPackageData(item));
  }
  blocking_access = false;
  return out;
}

PackageData PromoModule::ToPackageData(const PromoItem& item) {
  PackageData d;
  d.app_bundle = item.app_bundle;
  d.app_alias = item.app_alias;
  d.app_weight = static_cast<float>(item.app_weight);
  d.app_name = item.app_name;
  // Without a cached icon app_icon stays at its default; the callers here check the cache
  // beforehand.
  if (auto it = icons_cache.find(item.app_bundle); it != icons_cache.end()) d.app_icon = it->second;
  return d;
}

fs::path PromoModule::PromoFolder() { return eng::Engine::dataDir() / promo_folder_name; }

const PromoSettings& PromoModule::Settings() {
  // Read once and kept until Reset, so a changed resource takes effect only after that.
  if (!S().settings_loaded) {
    S().settings = readSettings();
    S().settings_loaded = true;
  }
  return S().settings;
}

std::string PromoModule::Host() {
  std::string host = Settings().host;
  const auto& options = eng::Engine::config().options;
  // A non-empty command-line value replaces the configured host. Only this value is completed with
  // the path; the one from the settings is used as it stands.
  if (auto it = options.find(kHostOption); it != options.end() && !it->second.empty()) {
    host = it->second;
    // The length test comes first because size() - 5 would wrap around for a shorter text.
    // Trailing slashes are dropped before the path is added, so a value ending in "//" does not
    // end up with three.
    if (host.size() < 5 || host.compare(host.size() - 5, 5, "/Scr/") != 0) {
      while (!host.empty() && host.back() == '/') host.pop_back();
      host += "/Scr/";
    }
  }
  return host;
}

bool PromoModule::Receiving() { return S().receiving; }
bool PromoModule::Downloading() { return S().download_jobs > 0; }

// ---------------------------------------------------------------- icons

void PromoModule::CacheIcon(const std::string& bundle, const eng::SpriteRef& icon) {
  // The first icon of a bundle wins; a null icon is ignored.
  if (!icon || icons_cache.count(bundle)) return;
  // The bundle comes from the server's list and becomes a file name, so anything but a package
  // identifier is turned down before a path is built.
  if (!IsPackageIdentifier(bundle)) {
    eng::log::error("PromoModule: no icon file for \"" + bundle.substr(0, 80) + "\" (not a package identifier)");
    return;
  }
  const fs::path file = PromoFolder() / (bundle + ".png");
  fs::path tmp = file;
  tmp += ".part";
  std::error_code ec;
  fs::create_directories(PromoFolder(), ec);
  std::string error;
  if (icon->writePng(tmp.string(), &error)) {
    // Writing beside the target and renaming keeps a half-written picture from appearing under the
    // final name.
    fs::rename(tmp, file, ec);
    if (ec) eng::log::error("PromoModule: cannot store " + file.string() + ": " + ec.message());
  } else {
    eng::log::error("PromoModule: cannot write " + tmp.string() + ": " + error);
  }
  // After a successful rename there is nothing to remove; after a failure this clears the
  // leftover.
  fs::remove(tmp, ec);
  // Done even when the file could not be stored, so the app can still be promoted in this run.
  icons_cache[bundle] = icon;
  auto it = std::find(enqueued_budnles.begin(), enqueued_budnles.end(), bundle);
  // An icon that was not queued raises no announcement here.
  if (it == enqueued_budnles.end()) return;
  enqueued_budnles.erase(it);
  // A newer selection may have dropped the app while its icon was loading; then nothing is
  // announced.
  for (const auto& item : promo_set)
    if (item.app_bundle == bundle) {
      raisePackage(ToPackageData(item));
      break;
    }
}

// ---------------------------------------------------------------- filter

std::vector<PromoItem> PromoModule::FilterPromoSets(const std::vector<PromoItem>& set) {
  std::vector<PromoItem> out;
  if (set.empty()) return out;
  // The package manager of the current activity (on the desktop, the stand-in's).
  auto activity = eng::android::currentActivity();
  eng::android::JavaObjectRef pm;
  if (activity) {
    try {
      pm = activity->call("getPackageManager").asObject();
    } catch (const eng::android::JavaException& e) {
      eng::log::warning(std::string("PromoModule: no package manager: ") + e.what());
    }
  }
  // Without a package manager, installed apps cannot be told apart, so the result is empty.
  if (!pm) {
    debugLog("PromoModule: no package manager; nothing is promoted");
    return out;
  }
  const std::string own = ConstSettings::GetApplicationAlias();
  for (const auto& item : set) {
    if (item.app_weight <= 0 || item.app_bundle == own) continue;
    bool installed = false;
    try {
      // Android returns null when the package is absent or has nothing to launch, and both count
      // as not installed.
      installed = !pm->call("getLaunchIntentForPackage", {item.app_bundle}).isNull();
    } catch (const eng::android::JavaException&) {
      // A failed query also counts as not installed, so the app stays in the list.
      installed = false;
    }
    debugLog(item.app_bundle + " installed = " + (installed ? "True" : "False"));
    if (!installed) out.push_back(item);
  }
  return out;
}

void PromoModule::Reset() {
  debug = false;
  downloads_in_progress = false;
  blocking_access = false;
  publisher.clear();
  enqueued_budnles.clear();
  promo_set.clear();
  icons_cache.clear();
  OnPackageReceived.clear();
  OnAccAliasReceived.clear();
  auto installed = std::move(S().desktop_installed);
  // Also empties the announced set and drops the loaded settings, so the next session reads them
  // anew and may announce every app again.
  S() = State{};
  (void)installed;  // the stand-in's list goes with the session too
}

void DesktopPackages::SetInstalled(std::vector<std::string> packages) { S().desktop_installed = std::move(packages); }
const std::vector<std::string>& DesktopPackages::Installed() { return S().desktop_installed; }

}  // namespace Zell::Engagement

// The desktop's package manager: a launch intent for this app and for the packages set as installed.
FB_STAND_INS() {
  using namespace eng::android;
  StandIns::define(kActivityClass).method("getPackageManager", [](JavaObject&, const Args& a) {
    // Wrong arguments raise the error Java gives for a missing method, so a faulty call shows up
    // on the desktop too.
    if (!a.empty()) throw JavaException("java.lang.NoSuchMethodError: getPackageManager takes no arguments");
    return Value(std::make_shared<JavaObject>(Zell::Engagement::kPackageManagerClass));
  });
  StandIns::define(Zell::Engagement::kPackageManagerClass)
      .method("getLaunchIntentForPackage", [](JavaObject&, const Args& a) {
        // Exactly one string is accepted; any other argument list ends in the exception below.
        auto name = a.size() == 1 ? a[0].asString() : std::nullopt;
        if (!name) throw JavaException("java.lang.NoSuchMethodError: getLaunchIntentForPackage(String)");
        const auto& installed = Zell::Engagement::DesktopPackages::Installed();
        const bool found = *name == eng::Platform::packageIdentifier() ||
                           std::find(installed.begin(), installed.end(), *name) != installed.end();
        // The empty Value stands for Java's null, which the filter reads as not installed.
        return found ? Value(std::make_shared<JavaObject>("android.content.Intent")) : Value();
      });
}
