// The scripted child and the desktop stand-in's full-screen ads: an interstitial is closed as soon
// as its close button appears; a rewarded video is watched to its end, then closed.

#include "ads/StandInAdScreen.h"
#include "game/autoplay/ScriptedChild.h"

namespace game::child {

namespace {

using Zell::ADS::StandInAdScreen;

[[maybe_unused]] const bool g_ads_interrupt = registerInterrupt(
    "ads",
    [] {
      const StandInAdScreen* s = StandInAdScreen::current();
      return s && s->fullscreen() != StandInAdScreen::Fullscreen::None;
    },
    []() -> eng::Routine {
      // Wait out the countdown (a rewarded video's reward comes at its end), then tap the close button.
      for (;;) {
        StandInAdScreen* s = StandInAdScreen::current();
        if (!s || s->fullscreen() == StandInAdScreen::Fullscreen::None) co_return;
        if (s->closeOffered()) break;
        co_await eng::wait::nextFrame();
      }
      co_await eng::wait::nextFrame();  // the button is laid out once it has been drawn
      co_await tapNow("AdsStandIn/Fullscreen/Close");
    });

}  // namespace

}  // namespace game::child
