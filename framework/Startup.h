#pragma once
// The start-up registry: routines that run once per process run, before the objects of the first
// scene wake, in the order of this table. No routine may rely on another having run.

#include "engine/core/Engine.h"
#include "engine/core/Macros.h"

namespace Zell {

enum class StartupOrder : int {
  ManagerGoogle = 0,
  PromoModule,
  AdsManager,
  AudioController,
  TweenSetup,
  ExternalLinksManager,
  LocalizationManager,
  NativeNotifications,
  PauseManager,
  SceneLoader,
  PopularityRating,
  ImmersiveModeEnabler,
};

// Marks a parameterless static function as a start-up routine:
//   ZELL_STATIC_STARTUP(AudioController, &AudioController::StaticStartup);
#define ZELL_STATIC_STARTUP(Owner, Routine)                                                   \
  [[maybe_unused]] static const bool FB_CONCAT(zell_startup_, __COUNTER__) =                  \
      ::eng::Engine::registerStartupRoutine(#Owner, static_cast<int>(::Zell::StartupOrder::Owner), Routine)

}  // namespace Zell
