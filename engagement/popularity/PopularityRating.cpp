#include "engagement/popularity/PopularityRating.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/platform/Platform.h"
#include "framework/Services.h"
#include "framework/Startup.h"
#include "localization/Languages.h"

namespace Zell::Engagement {

namespace fs = std::filesystem;

namespace {

ZELL_STATIC_STARTUP(PopularityRating, static_cast<void (*)()>(&PopularityRating::InitDefault));
FB_ENGINE_MODULE(eng::EngineModule{"PopularityRating", 69, nullptr, [] { PopularityRating::Reset(); }});
FB_COMMAND_LINE_OPTION("--popularity-host", "URL",
                       "the data server of the popularity data (an http(s) address ending in \"/\")",
                       [](const std::string& v) -> std::string {
                         if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
                           return "--popularity-host needs an http:// or https:// address";
                         return {};
                       });

struct State {
  eng::Event<const PopularityData&, PopularityRating&> on_initialize;
  eng::EventToken lang_token = 0;
  std::optional<std::int64_t> now_override;
  eng::net::RequestOptions options = defaults();
  std::function<PopularityData::FetchResult(const std::string&)> fetch;
  static eng::net::RequestOptions defaults() {
    eng::net::RequestOptions o;
    o.connect_timeout = 10;
    o.total_timeout = 30;
    o.max_body_bytes = 1024 * 1024;  // the data are a few kilobytes
    return o;
  }
};
State& S() {
  static State s;
  return s;
}

}  // namespace

// ---------------------------------------------------------------- packed dates

namespace PackedDate {
std::int64_t Pack(std::int64_t ticks) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ticks) & kTicksMask) | kKindLocal);
}
std::int64_t Ticks(std::int64_t packed) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(packed) & kTicksMask);
}
std::int64_t TicksFromUnixMillis(std::int64_t ms) { return kUnixEpochTicks + ms * 10'000; }
std::int64_t NowTicks() {
  if (S().now_override) return TicksFromUnixMillis(*S().now_override);
  using namespace std::chrono;
  return kUnixEpochTicks + duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}
void SetNowForTests(std::optional<std::int64_t> unix_ms) { S().now_override = unix_ms; }
}  // namespace PackedDate

// ---------------------------------------------------------------- data

std::optional<PopularityData> PopularityData::Parse(const std::string& json_text, std::string* error) {
  auto j = nlohmann::json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = j.is_discarded() ? "not JSON" : "not a JSON object";
    return std::nullopt;
  }
  PopularityData d;
  if (auto it = j.find("version"); it != j.end()) {
    if (it->is_number_integer() && *it >= std::numeric_limits<std::int32_t>::min() &&
        *it <= std::numeric_limits<std::int32_t>::max())
      d.version = it->get<std::int32_t>();
    else
      d.version_valid = false;
  }
  if (auto it = j.find("delayUpdateDays"); it != j.end()) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    if (it->is_number_unsigned())
      d.delayUpdateDays = PopularityRating::ClampDays(
          it->get<std::uint64_t>() > static_cast<std::uint64_t>(kMax) ? kMax : it->get<std::int64_t>());
    else if (it->is_number_integer())
      d.delayUpdateDays = PopularityRating::ClampDays(it->get<std::int64_t>());
    else if (it->is_number_float() && std::isfinite(it->get<double>()))
      d.delayUpdateDays = PopularityRating::ClampDays(
          static_cast<std::int64_t>(std::clamp(it->get<double>(), -1e9, 1e9)));
    // Anything else leaves it at 0, which the clamp turns into one day.
  }
  return d;
}

eng::net::RequestOptions& PopularityData::request_options() { return S().options; }
std::function<PopularityData::FetchResult(const std::string&)>& PopularityData::fetch_override() { return S().fetch; }

eng::Routine PopularityData::DownloadData(std::string url, std::function<void(std::string)> callback) {
  std::string result;
  std::string error;
  eng::net::WebRequestRef request;
  const bool reachable = eng::Platform::internetReachability() != eng::NetworkReachability::NotReachable;
  if (reachable && S().fetch) {
    co_await eng::wait::nextFrame();
    FetchResult r = S().fetch(url);
    error = std::move(r.error);
    if (error.empty()) result = std::move(r.body);
  } else if (reachable) {
    request = eng::net::WebRequest::get(url, S().options);
    // (A frame at a time: GCC 12 mishandles a lambda made inside the co_await expression.)
    while (!request->done()) co_await eng::wait::nextFrame();
    if (request->isError()) error = request->error();
    else result = request->body();
    request.reset();
  }
  if (!error.empty()) eng::log::error("PopularityData: data download eror: " + error + ". URL:" + url);
  if (callback) callback(std::move(result));
}

// ---------------------------------------------------------------- the handler

eng::EventToken PopularityRating::AddOnInitialize(InitializeHandler handler) { return S().on_initialize.add(std::move(handler)); }
void PopularityRating::RemoveOnInitialize(eng::EventToken token) { S().on_initialize.remove(token); }

void PopularityRating::Reset() {
  if (S().lang_token) Localization::Languages::RemoveOnLangChange(S().lang_token);
  S().lang_token = 0;
  S().on_initialize.clear();
  S().now_override.reset();
  S().options = State::defaults();
  S().fetch = nullptr;
}

std::int32_t PopularityRating::ClampDays(std::int64_t days) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(days, kMinDelayDays, kMaxDelayDays));
}

std::shared_ptr<PopularityRating> PopularityRating::Builder() {
  const eng::RuntimePlatform p = eng::Platform::platform();
  if (eng::android::hasJavaSide()) return std::make_shared<PopularityRatingAndroid>();
  if (p == eng::RuntimePlatform::WindowsPlayer || p == eng::RuntimePlatform::OSXPlayer)
    return std::make_shared<PopularityRating>();
  return nullptr;
}

std::string PopularityRating::serverHost() {
  const auto& options = eng::Engine::config().options;
  if (auto it = options.find("--popularity-host"); it != options.end() && !it->second.empty()) return it->second;
  if (auto json = eng::Resources::loadJson("ProjectSettings"); json && json->is_object())
    if (auto it = json->find("popularity_server_host"); it != json->end() && it->is_string()) return it->get<std::string>();
  return {};
}

std::string PopularityRating::dataFileServerURL() {
  std::string host = serverHost();
  if (host.empty()) return {};
  std::string folder;
  switch (eng::Platform::platform()) {
    case eng::RuntimePlatform::OSXPlayer:
    case eng::RuntimePlatform::IPhonePlayer: folder = "IOS"; break;
    case eng::RuntimePlatform::Android:
    case eng::RuntimePlatform::WindowsPlayer:
    case eng::RuntimePlatform::LinuxPlayer: folder = "Android"; break;  // the desktop stands in for Android
  }
  return host + folder + fileOnServer;
}

bool PopularityRating::IsShouldDownloadData() {
  const std::string stored = eng::Prefs::getString(dataNextCheckDatePref, "");
  if (stored.empty()) return true;
  std::int64_t packed = 0;
  std::istringstream in(stored);
  if (!(in >> packed) || !in.eof()) {
    eng::log::warning("PopularityRating: the stored check date \"" + stored + "\" is not a date; downloading again");
    return true;
  }
  const std::int64_t days = ClampDays(eng::Prefs::getInt(delayDaysCheckDataPref, 1));
  const std::int64_t last = PackedDate::Ticks(packed);
  const std::int64_t now = PackedDate::NowTicks();
  // A check date further ahead than the longest wait (a clock set back, a broken value) would
  // hold the downloads off for longer than the data allow.
  if (last - now > kMaxDelayDays * PackedDate::kTicksPerDay) return true;
  return now > last + days * PackedDate::kTicksPerDay;
}

std::string PopularityRating::RatingText(std::int32_t position) {
  return "Rating:" + (IsPopular(position) ? std::to_string(position) : std::string("Not popular"));
}

std::string PopularityRating::GetPopularityDataPath() {
  fs::path dir = eng::Engine::dataDir();
  return dir.empty() ? std::string() : (dir.string() + "/LocalPriorityGames.json");
}

void PopularityRating::InitDefault() {
  std::shared_ptr<PopularityRating> handler = Builder();
  if (!handler) return;
  if (dynamic_cast<PopularityRatingAndroid*>(handler.get())) {
    S().lang_token = Localization::Languages::AddOnLangChange(&PopularityRatingAndroid::SetLanguage);
    // The current language if one is set (asking GetLanguage() here would try to set one); a
    // language set later reaches the plug-in through the subscription.
    if (Localization::Languages::locale_lang() != Localization::Language::None)
      PopularityRatingAndroid::SetLanguage(Localization::Languages::locale_lang());
  }
  const std::string url = dataFileServerURL();
  if (url.empty() || !IsShouldDownloadData()) {
    handler->InitDefault("");
    return;
  }
  SequenceRunner::Start(PopularityData::DownloadData(url, [handler](std::string text) { handler->InitDefault(text); }),
                        "PopularityData.DownloadData");
}

std::optional<std::string> PopularityRating::LoadLocalDataJson() {
  std::string text;
  const std::string path = GetPopularityDataPath();
  std::error_code ec;
  if (!path.empty() && fs::exists(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    if (!text.empty() && !PopularityData::Parse(text)) {
      eng::log::warning("PopularityRating: the stored data at " + path + " are broken; the shipped data are used");
      text.clear();
    }
  }
  if (text.empty()) {
    if (auto shipped = eng::Resources::loadText(dataFileResourcePath)) text = *shipped;
  }
  if (text.empty()) {
    eng::log::error("PopularityRating: PopularityData not found. Initialization Popularity modules are canceled.");
    return std::nullopt;
  }
  return text;
}

void PopularityRating::InitDefault(const std::string& data_json) {
  std::string text = data_json;
  std::optional<PopularityData> parsed;
  if (!text.empty()) {
    std::string why;
    parsed = PopularityData::Parse(text, &why);
    if (parsed) {
      eng::Prefs::setString(dataNextCheckDatePref, std::to_string(PackedDate::Pack(PackedDate::NowTicks())));
    } else {
      // A broken answer counts as a failed download: the check date stays, the next start tries again.
      eng::log::error("PopularityData: the server's data are unusable (" + why + "); the stored data are used");
      text.clear();
    }
  }
  if (text.empty()) {
    std::optional<std::string> local = LoadLocalDataJson();
    if (!local) return;
    text = std::move(*local);
    parsed = PopularityData::Parse(text);
    if (!parsed) {
      eng::log::error("PopularityRating: the shipped data are broken. Initialization Popularity modules are canceled.");
      return;
    }
  }
  popularityData = *parsed;
  if (!popularityData.version_valid)
    eng::log::warning("PopularityRating: the data's version is not a whole number; it is ignored");
  eng::Prefs::setInt(delayDaysCheckDataPref, ClampDays(popularityData.delayUpdateDays));
  NextFrameCall::SavePrefs();

  if (popularityData.version_valid && GetStoredDataVersion() < popularityData.version)
    UpdateLocalData(text);
  else
    positionLocal = GetLastRatingPosition();

  // The handler stays alive until the done call has released it.
  std::shared_ptr<PopularityRating> self = weak_from_this().lock();
  NextFrameCall::Add([self] { InitializeDoneCall(self); });
}

void PopularityRating::UpdateLocalData(const std::string& data_json) {
  std::error_code ec;
  fs::path dir = eng::Engine::dataDir();
  if (!dir.empty()) fs::create_directories(dir / "Priority", ec);
  const std::string path = GetPopularityDataPath();
  if (path.empty()) {
    eng::log::error("PopularityRating: Can not be saved because native GetPopularityDataPath() is empty.");
  } else {
    // Written beside and renamed over, so a crash never leaves half a file.
    fs::path target(path), part(path + ".part");
    fs::create_directories(target.parent_path(), ec);
    bool written = false;
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out << data_json;
      written = static_cast<bool>(out);
    }
    if (written) fs::rename(part, target, ec);
    if (!written || ec) {
      eng::log::error("PopularityRating: Can not save the data to " + path);
      fs::remove(part, ec);
    } else {
      SetStoredDataVersion(popularityData.version);
    }
  }
  InitNativePopularityData(data_json);
  FindSelfInRatingList();
  if (positionInRatingList == NOT_EXIST_IN_LIST) {
    positionInRatingList = NOT_POPULAR;
    return;
  }
  FindAllInstalledApps();
  InitLocalRatingPosition();
  CancelSelfNotifications();
  CheckOtherLocalRatingModules();
  SetNotificationStyle(default_notify_style, default_notify_background_res);
  BuildNotifications();
  AnalyticsManager::LogEvent(AnalyticsEvents::Notification, RatingText(positionLocal));
}

void PopularityRating::InitializeDoneCall(std::shared_ptr<PopularityRating> handler) {
  if (!handler) return;
  if (!S().on_initialize.empty()) {
    S().on_initialize.invoke(handler->popularityData, *handler);
    S().on_initialize.clear();
  }
  handler->Dispose();
}

}  // namespace Zell::Engagement

// ---------------------------------------------------------------- the plug-in handler

namespace Zell::Engagement {

namespace {
constexpr const char* kClassMissing = "PopularityData: com.zellplugins.priorityapp.Priority class not found!";
}

PopularityRatingAndroid::PopularityRatingAndroid() {
  try {
    if (auto cls = eng::android::JavaClass::find(native_class_name)) native_class = cls->newObject();
  } catch (const std::exception&) {
    native_class.reset();
  }
  if (!native_class) eng::log::error(kClassMissing);
}

void PopularityRatingAndroid::SetLanguage(Localization::Language lang) {
  try {
    auto cls = eng::android::JavaClass::find(native_class_name);
    if (!cls) throw eng::android::JavaException("no class");
    cls->callStatic("setSelectedLanguage", {Localization::LanguageName(lang)});
  } catch (const std::exception&) {
    eng::log::error(kClassMissing);
  }
}

std::optional<eng::android::Value> PopularityRatingAndroid::Call(const char* method, const eng::android::Args& args) {
  if (!native_class) return std::nullopt;
  try {
    return native_class->call(method, args);
  } catch (const std::exception& e) {
    eng::log::error(std::string("PopularityRating: ") + method + " failed: " + e.what());
    return std::nullopt;
  }
}

PopularityRating& PopularityRatingAndroid::InitNativePopularityData(const std::string& json) {
  Call("loadPopularityData", {json});
  return *this;
}

PopularityRating& PopularityRatingAndroid::FindSelfInRatingList() {
  if (!native_class) return *this;
  if (auto v = Call("setPriorityList")) {
    positionInRatingList = v->asInt(NOT_EXIST_IN_LIST);
    if (positionInRatingList == NOT_FOUND_LIST) {
      eng::log::error("PopularityRating: Rating list not found. Try call InitPopularityData() before InitRatingList().");
      positionInRatingList = NOT_EXIST_IN_LIST;
    }
  }
  return *this;
}

PopularityRating& PopularityRatingAndroid::FindAllInstalledApps() {
  Call("setInstalledApplication");
  return *this;
}

PopularityRating& PopularityRatingAndroid::InitLocalRatingPosition() {
  if (auto v = Call("setPriorityPosition")) positionLocal = v->asInt(NOT_POPULAR);
  return *this;
}

std::int32_t PopularityRatingAndroid::GetLastRatingPosition() {
  if (!native_class) return PopularityRating::GetLastRatingPosition();
  auto v = Call("getLastPriorityPosition");
  return v ? v->asInt(NOT_POPULAR) : NOT_POPULAR;
}

PopularityRating& PopularityRatingAndroid::CancelSelfNotifications() {
  Call("cancelNotify");
  return *this;
}

PopularityRating& PopularityRatingAndroid::CheckOtherLocalRatingModules() {
  Call("callCheckAllApplications");
  return *this;
}

PopularityRating& PopularityRatingAndroid::BuildNotifications() {
  Call("buildNotification");
  return *this;
}

PopularityRating& PopularityRatingAndroid::SetNotificationStyle(std::int32_t style, const std::string& background) {
  Call("setNotificationStyle", {std::int32_t{style}, background});
  return *this;
}

std::int32_t PopularityRatingAndroid::GetStoredDataVersion() {
  if (!native_class) return PopularityRating::GetStoredDataVersion();
  auto v = Call("getStoredDataVersion");
  // A failing plug-in holds nothing newer: nothing is handed over.
  return v ? v->asInt(0) : PopularityRating::GetStoredDataVersion();
}

PopularityRating& PopularityRatingAndroid::SetStoredDataVersion(std::int32_t version) {
  Call("setStoredDataVersion", {std::int32_t{version}});
  return *this;
}

std::string PopularityRatingAndroid::GetPopularityDataPath() {
  if (!native_class) return PopularityRating::GetPopularityDataPath();
  auto v = Call("getPopularityDataPath");
  return v ? v->asString().value_or("") : std::string();
}

PopularityRating& PopularityRatingAndroid::Dispose() {
  native_class.reset();
  return *this;
}

}  // namespace Zell::Engagement
