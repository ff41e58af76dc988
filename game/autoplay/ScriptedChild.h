#pragma once
// The scripted child: plays the game as a child would, through input injection and real picking.
//
//   fourbirthdays --autoplay --story 2           taps start, picks story 2, plays every scene
//   fourbirthdays --autoplay --story circus      taps start, then the circus tent, plays the circus
//   fourbirthdays --autoplay=impatient ...        adds double taps, taps during lines, wrong taps
//   fourbirthdays --autoplay=monkey --seconds 300 random taps, drags, back key, pauses, focus
//
// Each scene has a player, kept beside that scene's code and registered by scene name:
//
//   FB_SCENE_PLAYER("hp_g1_s1", 90) {            // the scene's time budget in game seconds
//     co_await child::waitUntil([] { return hp_g1_s1::instance && ... ; });
//     co_await child::tap("Bed");
//   }
//
// A player waits for the stage in which the child may act and then taps or drags what a child would.
// A scene that outlives its budget ends the run with exit code 4, so a hang fails instead of
// running for ever. Budgets count game time, which stands still while paused; every run also ends
// (exit code 5) once its real (unscaled) time passes a cap: --seconds S plus max(S, 300) s, or
// 3600 s without --seconds.
//
// A story's run ends with exit code 0 one second after the selector is back from the story's
// closing line (the monkey never stops that way).

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Macros.h"
#include "engine/core/Routine.h"

namespace game::child {

enum class Mode { Normal, Impatient, Monkey };
Mode mode();
int story();  // --story, 0 when not given (eng::EngineConfig::kCircusStory for the circus)
// Whether the child has been in a scene of its story since it took the story up (the monkey takes
// up the next one as each closes).
bool storyEntered();

using Player = std::function<eng::Routine()>;
// How many times the scene has become active in this run (the current visit included).
int visits(std::string_view scene);
bool registerPlayer(std::string scene, Player player, double budget_seconds);
bool hasPlayer(std::string_view scene);

// Something that may cover the game in any scene (a full-screen ad): while `pending` holds, the
// child runs `handle` (for example: wait for the close button, tap it). Players' taps and drags
// wait while a covering view is on screen, so none is lost under it.
bool registerInterrupt(std::string name, std::function<bool()> pending, Player handle);
// Taps a screen point at once (for interrupt handlers, which act while the game is covered).
eng::Routine tapNow(std::string name_or_path);

// ---- what a player does (each is a timed sequence to co_await) ----
eng::Routine wait(double game_seconds);
// Waits until the condition holds; false-y timeouts are the scene budget's business.
eng::Routine waitUntil(std::function<bool()> condition);
// Waits for an active object of that name (or path "A/B") and taps its collider's centre, or the
// centre of its rectangle for a user-interface element. In impatient mode sometimes taps twice.
eng::Routine tap(std::string name_or_path);
// Drags along world points, one segment per `frames_per_segment` frames.
eng::Routine drag(std::vector<eng::Vec3> path, int frames_per_segment = 6);
// The centre of an object as a screen point (collider, rectangle or position).
eng::Vec2 screenPointOf(const eng::GameObject& object);
eng::GameObject* find(std::string_view name_or_path);

}  // namespace game::child

#define FB_SCENE_PLAYER_IMPL(Scene, Budget, Id)                                                                   \
  static eng::Routine FB_CONCAT(fb_player_, Id)();                                                               \
  [[maybe_unused]] static const bool FB_CONCAT(fb_player_registered_, Id) =                                      \
      ::game::child::registerPlayer(Scene, &FB_CONCAT(fb_player_, Id), Budget);                                  \
  static eng::Routine FB_CONCAT(fb_player_, Id)()
#define FB_SCENE_PLAYER(Scene, Budget) FB_SCENE_PLAYER_IMPL(Scene, Budget, __COUNTER__)
