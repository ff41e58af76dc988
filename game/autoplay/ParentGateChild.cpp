// The scripted child and the parent gate: a child does not hold the grown-ups' button, it taps the
// gate's close button, so a gate opened by a stray tap never holds up the run.

#include "engagement/ParentGate.h"
#include "game/autoplay/ScriptedChild.h"

namespace game::child {

namespace {

[[maybe_unused]] const bool g_parent_gate_interrupt = registerInterrupt(
    "parent gate", [] { return Zell::Engagement::ParentGate::IsOpen(); },
    []() -> eng::Routine {
      co_await eng::wait::nextFrame();  // the close button is laid out once it has been drawn
      if (Zell::Engagement::ParentGate::IsOpen()) co_await tapNow("ParentGate(Clone)/Panel/Close");
    });

}  // namespace

}  // namespace game::child
