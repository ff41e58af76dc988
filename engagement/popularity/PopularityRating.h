#pragma once
// The popularity module: once per process, at start-up, it obtains the maker's popularity data (a
// ranked list of the maker's apps with a weekly notification schedule and texts). At most once per
// `delayUpdateDays` it downloads a fresh copy from the data server; otherwise it uses the copy
// stored on the device, or failing that the one shipped with the game (resource
// "ZellPriorityGames"). Data with a newer version than the priority plug-in holds are handed to
// the plug-in, which works out this app's rating position and schedules the notifications; the
// position is then reported to analytics.
//
// The handler: `PopularityRating` (no plug-in: Windows and macOS), `PopularityRatingAndroid` (the
// plug-in through the Java side; on the desktop player that is its stand-in). Other platforms have
// none and the module does nothing there.
//
// Mended against the data as served: the days between downloads are clamped to 1 … 365 (and a
// stored check date far in the future counts as due), a version that is not a whole number is
// ignored, and an answer that is not a JSON object is treated as a failed download (the stored copy
// stays in use and the next start tries again).

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/android/AndroidBridge.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/net/WebRequest.h"
#include "localization/Language.h"

namespace Zell::Engagement {

class PopularityRating;

// The popularity data. This module reads only `version` and `delayUpdateDays`; the plug-in gets
// the whole text unchanged.
struct PopularityData {
  std::int32_t version = 0;
  bool version_valid = true;  // false: the data's version is not a whole number (ignored)
  std::int32_t delayUpdateDays = 0;

  // Parses a JSON object; nullopt (with the reason in `error`) for anything else.
  static std::optional<PopularityData> Parse(const std::string& json_text, std::string* error = nullptr);

  // A timed sequence: downloads `url` (when the network is reachable) and hands the text to
  // `callback` ("" on any failure, logged).
  static eng::Routine DownloadData(std::string url, std::function<void(std::string)> callback);

  // The download's limits (tests shorten the timeout).
  static eng::net::RequestOptions& request_options();
  // Tests may answer downloads themselves: the body, or an error text. Empty: the web.
  struct FetchResult {
    std::string body, error;
  };
  static std::function<FetchResult(const std::string& url)>& fetch_override();
};

// The packed date-time form of the check-date preference: bits 0–61 count 100-nanosecond ticks
// since 0001-01-01 00:00 UTC, bits 62–63 hold the kind (2, local time, so the number is negative).
namespace PackedDate {
inline constexpr std::int64_t kTicksPerSecond = 10'000'000;
inline constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
// Ticks from 0001-01-01 to 1970-01-01.
inline constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
inline constexpr std::uint64_t kTicksMask = (std::uint64_t{1} << 62) - 1;
inline constexpr std::uint64_t kKindLocal = std::uint64_t{2} << 62;

std::int64_t Pack(std::int64_t ticks);
std::int64_t Ticks(std::int64_t packed);
std::int64_t TicksFromUnixMillis(std::int64_t ms);
std::int64_t NowTicks();
// Tests fix the clock (ms since the Unix epoch); nullopt restores the system clock.
void SetNowForTests(std::optional<std::int64_t> unix_ms);
}  // namespace PackedDate

class PopularityRating : public std::enable_shared_from_this<PopularityRating> {
 public:
  static constexpr std::int32_t default_notify_style = 1;
  static constexpr const char* default_notify_background_res = "";
  static constexpr const char* delayDaysCheckDataPref = "PriorityLogicDelayDays";
  static constexpr const char* dataNextCheckDatePref = "PriorityLogicCheckDate";
  static constexpr const char* dataFileResourcePath = "ZellPriorityGames";
  static constexpr const char* fileOnServer = "PriorityGames.json";
  static constexpr std::int32_t NOT_EXIST_IN_LIST = -5;
  static constexpr std::int32_t NOT_FOUND_LIST = -10;
  static constexpr std::int32_t NOT_POPULAR = -1;
  static constexpr std::int32_t kMinDelayDays = 1, kMaxDelayDays = 365;

  virtual ~PopularityRating() = default;

  std::int32_t positionLocal = NOT_POPULAR;
  std::int32_t positionInRatingList = NOT_EXIST_IN_LIST;
  PopularityData popularityData;

  // Handlers get the data and the handler, once, one frame after initialisation.
  using InitializeHandler = std::function<void(const PopularityData&, PopularityRating&)>;
  static eng::EventToken AddOnInitialize(InitializeHandler handler);
  static void RemoveOnInitialize(eng::EventToken token);

  // The start-up routine.
  static void InitDefault();
  // A handler for this platform: Android (the plug-in) where there is a Java side, the base one on
  // Windows and macOS, none elsewhere.
  static std::shared_ptr<PopularityRating> Builder();

  // Whether a download is due (no check date yet, or `PriorityLogicDelayDays` days have passed).
  static bool IsShouldDownloadData();
  // The data server's file address: the configured host + platform folder + "PriorityGames.json";
  // empty when no host is configured.
  static std::string dataFileServerURL();
  // The configured host: the command-line option "--popularity-host", else the project setting
  // "popularity_server_host", else none (nothing is downloaded).
  static std::string serverHost();
  // Clamps a count of days to 1 … 365.
  static std::int32_t ClampDays(std::int64_t days);

  // Initialisation with the text fresh from the server, or "" to use the stored or shipped data.
  // The done call (next frame) raises OnInitialize and disposes of the handler when it is shared.
  void InitDefault(const std::string& data_json);

  // "Rating:" followed by the position (1 … 7) or "Not popular".
  static std::string RatingText(std::int32_t position);
  static bool IsPopular(std::int32_t position) { return position >= 1 && position <= 7; }

  // The plug-in's operations (the base does nothing; see PopularityRatingAndroid).
  virtual PopularityRating& InitNativePopularityData(const std::string&) { return *this; }
  virtual PopularityRating& FindSelfInRatingList() { return *this; }
  virtual PopularityRating& FindAllInstalledApps() { return *this; }
  virtual PopularityRating& InitLocalRatingPosition() { return *this; }
  virtual std::int32_t GetLastRatingPosition() { return NOT_POPULAR; }
  virtual PopularityRating& CancelSelfNotifications() { return *this; }
  virtual PopularityRating& CheckOtherLocalRatingModules() { return *this; }
  virtual PopularityRating& BuildNotifications() { return *this; }
  virtual PopularityRating& SetNotificationStyle(std::int32_t, const std::string&) { return *this; }
  virtual std::int32_t GetStoredDataVersion() { return std::numeric_limits<std::int32_t>::max(); }
  virtual PopularityRating& SetStoredDataVersion(std::int32_t) { return *this; }
  virtual std::string GetPopularityDataPath();
  virtual PopularityRating& Dispose() { return *this; }

  // Engine shut-down: a new process.
  static void Reset();

 protected:
  // The stored file, else the shipped resource; nullopt (logged) when neither exists.
  std::optional<std::string> LoadLocalDataJson();
  void UpdateLocalData(const std::string& data_json);
  static void InitializeDoneCall(std::shared_ptr<PopularityRating> handler);
};

class PopularityRatingAndroid : public PopularityRating {
 public:
  static constexpr const char* native_class_name = "com.zellplugins.priorityapp.Priority";

  PopularityRatingAndroid();
  eng::android::JavaObjectRef native_class;

  // Tells the plug-in the current language (a static method of its class).
  static void SetLanguage(Localization::Language lang);

  PopularityRating& InitNativePopularityData(const std::string& json) override;
  PopularityRating& FindSelfInRatingList() override;
  PopularityRating& FindAllInstalledApps() override;
  PopularityRating& InitLocalRatingPosition() override;
  std::int32_t GetLastRatingPosition() override;
  PopularityRating& CancelSelfNotifications() override;
  PopularityRating& CheckOtherLocalRatingModules() override;
  PopularityRating& BuildNotifications() override;
  PopularityRating& SetNotificationStyle(std::int32_t style, const std::string& background) override;
  std::int32_t GetStoredDataVersion() override;
  PopularityRating& SetStoredDataVersion(std::int32_t version) override;
  std::string GetPopularityDataPath() override;
  PopularityRating& Dispose() override;

 private:
  // A plug-in call; none (logged) when there is no plug-in object or the call throws.
  std::optional<eng::android::Value> Call(const char* method, const eng::android::Args& args = {});
};

}  // namespace Zell::Engagement
