#pragma once
// The desktop's stand-in for an ad network. It answers as a network would: every ad kind loads
// after a short delay of real time, and then the banner strip, the interstitial or the rewarded
// video it is asked to show is drawn by the game (StandInAdScreen). It can be told to fail, to have
// no fill, or never to answer (a time-out, given up after `timeout_seconds`), for every network or
// for one, by the settings resource "Ads/DesktopStandIn" or by the --ads option:
//
//   --ads nofill                    every network has no fill
//   --ads HomeAds=fail,AdmobPlugin=timeout
//   --ads threads                   callbacks come from a worker thread, as a network's library does
//   --ads banner                    the game asks for the small banner once the stack is ready
//   --ads interstitial=12           a forced interstitial is asked for after 12 s of game time
//   --ads rewarded=20               a rewarded video likewise
//
// Every call and callback is written to the trace as an "ads" event with "side": "provider".
// A failed or empty load is tried again after the request interval.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ads/IAdProvider.h"

namespace Zell::ADS {

enum class StandInFill { Ok, Fail, NoFill, Timeout };

struct StandInOptions {
  StandInFill fill = StandInFill::Ok;               // every network without an entry below
  std::map<AdNetwork, StandInFill> network_fill;
  float load_seconds = 1.0f;               // real time until a load answers
  float timeout_seconds = 8.0f;            // a load that does not answer is given up after this
  float interstitial_close_seconds = 3.0f; // the close button appears after this
  float rewarded_seconds = 5.0f;           // the video's length; watched to the end earns the reward
  bool worker_thread_callbacks = false;
  bool show_banner = false;
  std::optional<float> interstitial_at, rewarded_at;  // game seconds

  StandInFill fillOf(AdNetwork network) const;
  // Reads one --ads value ("nofill,HomeAds=fail,threads"). Unknown items are reported in `error`.
  bool parse(const std::string& text, std::string* error);
  // The settings resource, then the command line.
  static StandInOptions load();
};

class DesktopAdProvider : public IAdProvider {
 public:
  enum class Kind { Banner, Native, Interstitial, Rewarded };
  enum class Load { Idle, Loading, Ready, Failed };

  explicit DesktopAdProvider(AdNetwork network, StandInOptions options = StandInOptions::load());
  ~DesktopAdProvider() override;

  AdProviderEvents& events() override { return events_; }
  void SetRequestInterval(float interval) override;
  void Init(bool ads_enabled, bool children_tagged, bool for_families, bool non_personalized,
            const AdParams& settings) override;
  AdNetwork GetNetworkType() const override { return network_; }
  std::vector<std::string> GetNecessaryParams() const override;
  bool IsBannerAdAvailable() override;
  bool IsNativeAdAvailable() override;
  bool ShowInterstitialAd() override;
  bool ShowRewardedAd() override;
  void ShowBannerAd(bool show) override;
  void ShowNativeAd(bool show) override;
  void RefreshBannerAd(AdPosition ad_pos, AdSize ad_size) override;
  void RefreshNativeAd(AdPosition ad_pos, AdSize ad_size) override;
  void DisableAds() override;
  void EnableAds() override;

  // One frame of the stand-in: answers the loads that are due (main thread).
  void tick();
  static void tickAll();

  Load loadState(Kind kind) const { return slots_[static_cast<int>(kind)].state; }
  const StandInOptions& options() const { return options_; }
  const AdParams& params() const { return params_; }
  bool initialised() const { return initialised_; }

  // The drawn full-screen ad ended: closed (after the reward, if it was earned).
  void fullscreenEnded(Kind kind, bool rewarded);

 private:
  struct Slot {
    Load state = Load::Idle;
    double answer_at = 0;   // real time of the answer of a load, or of the next try
    bool retry = false;     // Failed: try again at answer_at
  };
  Slot& slot(Kind k) { return slots_[static_cast<int>(k)]; }
  void request(Kind kind);
  void answer(Kind kind, bool timed_out);
  // Raises a provider event, from a worker thread when told to.
  void raise(const char* name, const std::function<void()>& raise_event);
  void trace(const char* call, nlohmann::json fields = nlohmann::json::object()) const;
  void log(const std::string& text, bool error = false);
  void updateBannerView();

  AdNetwork network_;
  StandInOptions options_;
  AdProviderEvents events_;
  AdParams params_;
  bool ads_enabled_ = true;
  bool initialised_ = false;
  float request_interval_ = 10;
  Slot slots_[4];
  bool banner_shown_ = false, native_shown_ = false;
  AdPosition banner_pos_ = AdPosition::Bottom_Centered, native_pos_ = AdPosition::Bottom_Centered;
  AdSize banner_size_ = AdSize::Standard_banner_320x50, native_size_ = AdSize::Native_banner_minimal_320x80;
};

}  // namespace Zell::ADS
