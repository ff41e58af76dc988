#pragma once
// Cross-promotion of the maker's other apps. About once a day the module asks the promo server for
// a promo set (apps with a weight and an icon address, and the publisher's store alias), keeps the
// last good answer and every icon in the folder "ZellPromo/" of the data folder, drops the apps that
// are installed (and this app), puts the rest in a weighted random order, downloads the icons it
// lacks and announces each app once its icon is ready (OnPackageReceived, once per app and run).
//
// Safety:
//   - an app whose package identifier is not a plain identifier is dropped when the set is read
//     (the identifier names its icon file);
//   - "promo_data.json" is replaced only by an answer that parses, written beside and renamed, so a
//     broken answer never costs the last good set (it still postpones the next request by a day);
//   - "LastPromoUpd" is written in one fixed ISO 8601 form (older locale forms are still read);
//   - the signing key is a setting; every request has a timeout and a size limit.
//
// Settings: the resource "Promo/PromoSettings" (JSON, every key optional):
//   {"host": "https://.../Scr/", "promo_key": "...", "debug": false, "connect_timeout": 10,
//    "request_timeout": 20, "max_set_bytes": 1048576, "max_icon_bytes": 2097152, "retry_delay": 5,
//    "icon_attempts": 3}
// The command-line option --promo-host URL replaces the host ("/Scr/" is added when the address does
// not end in it). Without a host the module uses its cache alone and sends nothing.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engagement/PromoSet.h"
#include "engine/core/Event.h"
#include "engine/render/Sprite.h"

namespace Zell::Engagement {

// What display components receive.
struct PackageData {
  std::string app_bundle;
  std::string app_alias;
  float app_weight = 0;
  std::string app_name;
  eng::SpriteRef app_icon;
};

// One icon download job.
struct PackageInfo {
  std::string app_bundle;
  std::string icon_url;
};

struct PromoSettings {
  std::string host;       // the promo server's base address, ending in "/Scr/"; "" = none
  std::string promo_key;  // the request-signing key shared with the server
  bool debug = false;
  double connect_timeout = 10;
  double request_timeout = 20;
  std::size_t max_set_bytes = 1u << 20;
  std::size_t max_icon_bytes = 2u << 20;
  double retry_delay = 5;  // seconds between attempts (real time)
  int icon_attempts = 3;   // tries per icon when the network fails
};

class PromoModule {
 public:
  static constexpr int promo_version = 16;
  static constexpr const char* last_promo_upd = "LastPromoUpd";
  static constexpr const char* promo_version_pref = "PromoVersion";
  static constexpr const char* promo_data_file = "promo_data.json";
  static constexpr const char* promo_folder_name = "ZellPromo";
  static constexpr double promo_set_update_interval = 1.0;  // days
  static constexpr int max_retry_efforts = 5;
  static constexpr int min_icon_width = 100;
  static constexpr const char* kSettingsResource = "Promo/PromoSettings";
  static constexpr const char* kHostOption = "--promo-host";

  static inline bool debug = false;
  static inline bool downloads_in_progress = false;
  static inline bool blocking_access = false;
  static inline std::string publisher;
  static inline std::vector<std::string> enqueued_budnles;
  static inline std::vector<PromoItem> promo_set;
  static inline std::map<std::string, eng::SpriteRef> icons_cache;
  static inline eng::Event<const PackageData&> OnPackageReceived;
  static inline eng::Event<const std::string&> OnAccAliasReceived;

  // The start-up routine.
  static void StaticStartup();
  // Requests a promo set (this app and the current platform for "" and -1) unless the next request
  // moment is still ahead and `ignore_timer` is clear, or a request is already running.
  static void LoadPromoSet(std::string bundle = "", int platform = -1, bool ignore_timer = false);
  // The apps of the current selection whose icon is cached, in selection order, at most
  // `required_items` of them (all for 0 or less); empty while the access flag is held.
  static std::vector<PackageData> GetPromoItems(int required_items);
  static std::string GetPublisher() { return publisher; }

  static std::filesystem::path PromoFolder();
  static const PromoSettings& Settings();
  // The host in use: the option's, else the setting's ("" when none).
  static std::string Host();
  // Whether a request (with its retries) is running.
  static bool Receiving();
  // Whether icon downloads are queued or running.
  static bool Downloading();
  // Writes the icon into the folder and the cache, and announces the app if it was awaited.
  static void CacheIcon(const std::string& bundle, const eng::SpriteRef& icon);
  // The apps that pass the filter (weight above 0, not this app, not installed).
  static std::vector<PromoItem> FilterPromoSets(const std::vector<PromoItem>& set);
  static PackageData ToPackageData(const PromoItem& item);

  static void Reset();  // engine shut-down
};

// The desktop's package manager stand-in: which packages count as installed (this app always does).
class DesktopPackages {
 public:
  static void SetInstalled(std::vector<std::string> packages);
  static const std::vector<std::string>& Installed();
};

}  // namespace Zell::Engagement
