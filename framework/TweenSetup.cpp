/*
 * Passes one fixed set of settings to the tweening library and registers that call to run once at
 * start-up.
 */
#include "engine/tween/Tween.h"
#include "framework/Services.h"
#include "framework/Startup.h"

namespace Zell {

void TweenSetup::InitDefault() {
  eng::tween::Settings s;
  s.recycle = false;
  s.safe_mode = true;
  s.verbose = true;
  s.tween_capacity = 200;
  s.sequence_capacity = 10;
  eng::tween::configure(s);
}

namespace {
ZELL_STATIC_STARTUP(TweenSetup, &TweenSetup::InitDefault);
}

}  // namespace Zell
