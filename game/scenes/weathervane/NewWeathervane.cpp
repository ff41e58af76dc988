// leo18_1 (leo_g18): the child draws a rooster on a tin sheet by joining its markers, the scissors cut
// it out along the drawn line, the new weathervane is shown and the rest of the sheet flies away.

#include <algorithm>
#include <cmath>

#include "audio/AudioController.h"
#include "audio/Platform.h"
#include "audio/toggle/LanguageAudio.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "game/scenes/weathervane/Weathervane.h"

namespace game {

using eng::tween::Ease;
namespace tw = eng::tween;

// ---------------------------------------------------------------- drawing the outline

DrawByPoints* leo_g18::outline() const { return figure ? figure->getComponent<DrawByPoints>() : nullptr; }

// Without an outline the figure counts as drawn, in step with AllowDrawing, which then starts the
// cut by itself.
bool leo_g18::we_finished() const {
  auto* d = outline();
  return !d || d->we_finished;
}

void leo_g18::awake() {
  SceneScript<leo_g18>::awake();
  // The outline is an open figure drawn without pencils; a lifted finger ends the stroke, so the next
  // one must start on the last reached marker again.
  if (auto* d = outline()) {
    d->isClosed = false;
    d->blink_scale = 2;
    d->clear_stroke_on_release = true;
    d->first_press_moves_blink = true;
    d->log_idle_drags = true;
    // Strokes made while Mama is still speaking must not count; AllowDrawing switches this on
    // after her second line.
    d->accepting = false;
    d->selected_color = nullptr;
    // Joining the last marker comes back through this callback, the normal way from drawing to
    // cutting.
    d->finished = [this](DrawByPoints&) { EndDrawLine(); };
  }
}

void leo_g18::start() {
  if (!outline()) eng::log::error("leo_g18: the outline figure has no DrawByPoints; there is nothing to draw");
  if (vane_image) vane_image->setActive(false);
  if (tinplate_sheet) tinplate_sheet->setActive(true);
  if (excess_metal) excess_metal->setActive(false);
  if (scissors) scissors->setActive(false);
  if (scissors_points_holder) scissors_points_holder->setActive(false);
  current_stage = waiting_for_mama;
  // Say runs while the arguments are evaluated, so the line is already playing when the wait for
  // MamaSay_2 begins.
  Step("MamaSay_2", lineLength("mh-62", Say("mh-62")), &leo_g18::MamaSay_2);
}

// Mama's lines are timed by the current language's clip; without the clip, by what the player says.
float leo_g18::lineLength(const std::string& clip, float played) {
  float len = Zell::Audio::platform::clipLength(Zell::Audio::LanguageAudio::GetSoundByName(clip, true));
  return len > 0 ? len : played;
}

void leo_g18::MamaSay_2() {
  const float len = lineLength("mh-63", Say("mh-63"));
  tw::delayedCall(this, len, [this] { AllowDrawing(); });  // unscaled
}

void leo_g18::AllowDrawing() {
  // A second call would set the stage back to drawing, and EndDrawLine could then start the cut
  // again.
  if (we_can_cut) return;
  we_can_cut = true;
  current_stage = drawing;
  if (auto* d = outline()) d->accepting = true;
  // With nothing to draw the cut starts at once.
  if (!outline()) EndDrawLine();
}

void leo_g18::EndDrawLine() {
  // Relies on the order of the stage enum: vane_shown must rank above cutting, or a late call
  // would restart the cut after the weathervane is shown.
  if (current_stage >= cutting) return;
  current_stage = cutting;
  if (scissors_points_holder) scissors_points_holder->setActive(true);
  if (scissors) scissors->setActive(true);
  // Must be set before the call below, since CuttingSound returns at once while it is false.
  metalSound = true;
  CuttingSound();
  // ShowVane is normally called by Scissors::Done. With no Scissors component nothing would call
  // it and the scene would stop here.
  if (!scissors || !scissors->getComponent<Scissors>()) {
    eng::log::error("leo_g18: no scissors to cut with; the weathervane is shown uncut");
    ShowVane();
  }
}

// "noz" back to back while the scissors cut: the next one starts just before the last one ends.
void leo_g18::CuttingSound() {
  if (!metalSound) return;
  ++cut_sounds;
  const float len = Effect("noz");
  // A 0.40 s clip is repeated after 0.35 s. A length of 0 would give -0.05, so the floor of 0.05 s
  // keeps the step from rescheduling itself without a pause.
  Step("CuttingSound", std::max(0.05f, len - 0.05f), &leo_g18::CuttingSound);
}

void leo_g18::ShowVane() {
  // Scissors::Done, EndDrawLine and the registered method all lead here; only the first call may
  // start the flight of the sheet and the scene change.
  if (current_stage == vane_shown) return;
  current_stage = vane_shown;
  if (vane_image) vane_image->setActive(true);
  if (tinplate_sheet) tinplate_sheet->setActive(false);
  if (excess_metal) excess_metal->setActive(true);
  // Three things end the sound: the flag stops a repeat that still gets to run, Cancel drops the
  // scheduled one, and StopSound cuts off the clip now playing.
  metalSound = false;
  Cancel("CuttingSound");
  Zell::Audio::AudioController::StopSound("noz");
  StopTalking();
  eng::log::info("HideExcessMetal");
  // The scene change hangs on the end of the tween below, so without a sheet to move it has to be
  // requested directly.
  if (!excess_metal) {
    LoadNextScene();
    return;
  }
  tw::move(excess_metal.get(), {20, -20, 0}, 1).ease(Ease::Linear).onComplete([this] { LoadNextScene(); });
}

void leo_g18::LoadNextScene() { GoNext(Zell::Scenes::leo18_2, {"Leo_g4"}); }

// ---------------------------------------------------------------- the scissors

namespace {

// Depth first, each parent ahead of its own children: p0 holding p1 and p2 gives p0, p1, p2. This
// order is the order of the cut, so rearranging the hierarchy changes the path.
void collectDescendants(eng::GameObject* go, std::vector<eng::Handle<eng::GameObject>>& out) {
  for (std::size_t i = 0; i < go->childCount(); ++i) {
    eng::GameObject* c = go->child(i);
    if (!c) continue;
    out.emplace_back(c);
    collectDescendants(c, out);
  }
}

float distance2D(eng::Vec3 a, eng::Vec3 b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

void Scissors::start() {
  scissors_points.clear();
  if (scissors_points_holder) collectDescendants(scissors_points_holder.get(), scissors_points);
  if (line_rnd) {
    line_rnd->setSortingLayerName("Layer_2");
    line_rnd->setSortingOrder(1);
    // The vertices added in update() are world positions.
    line_rnd->use_world_space = true;
    line_rnd->setPositionCount(0);
  }
  line_rnd_vertex_count = 0;
  point_id = 0;
  // An empty path makes no legs, yet still goes through Done so that the weathervane is shown and
  // the scene moves on.
  if (scissors_points.empty()) {
    eng::log::error("Scissors: no cutting path under " +
                    (scissors_points_holder ? scissors_points_holder->name() : std::string("(none)")));
    Done();
    return;
  }
  const eng::Vec3 p0 = scissors_points[0]->transform().position();
  TurnTowards(p0);
  // The first leg takes as long as the path's first segment; a one-point path, the way to it.
  const eng::Vec3 from = scissors_points.size() > 1 ? scissors_points[1]->transform().position() : transform().position();
  // For the path (0,0), (3,0) at 6 units per second the first leg lasts 0.5 s, however far away
  // the scissors start.
  duraction = distance2D(from, p0) / kSpeed;
  Leg();
}

void Scissors::TurnTowards(eng::Vec3 target) {
  const eng::Vec3 here = transform().position();
  // 57.29578 turns radians into degrees, and the half turn is there because the sprite's tips
  // point left: a target straight to the right gives 0 + 180 = 180, one straight above 90 + 180 =
  // 270. The direction is measured in world space but set as a local angle, so it fits a parent
  // that is not rotated.
  const float angle = std::atan2(target.y - here.y, target.x - here.x) * 57.29578f + 180.0f;
  transform().setLocalEulerAngles({0, 0, angle});
}

// Moves to the point at point_id in duraction seconds. The caller sets both and turns the scissors
// first; Arrived then prepares the next leg, so the two methods alternate until the path runs out.
void Scissors::Leg() {
  eng::log::info("StartCutting");
  ++legs;
  leg_times.push_back(duraction);
  eng::GameObject* target = point_id < static_cast<int>(scissors_points.size()) ? scissors_points[point_id].get() : nullptr;
  if (!target) {
    Done();
    return;
  }
  tw::move(gameObject(), target->transform().position(), duraction).ease(Ease::Linear).onComplete([this] { Arrived(); });
}

void Scissors::Arrived() {
  // Switched on at the first arrival, so the trail begins at point 0 and not where the scissors
  // were lying.
  start_draw = true;
  ++point_id;
  // With two points, point_id becomes 1 and a second leg follows, then 2 and the path is done. A
  // point that no longer exists also ends the path.
  if (point_id < static_cast<int>(scissors_points.size()) && scissors_points[point_id]) {
    const eng::Vec3 prev = scissors_points[point_id - 1] ? scissors_points[point_id - 1]->transform().position()
                                                         : transform().position();
    const eng::Vec3 next = scissors_points[point_id]->transform().position();
    TurnTowards(next);
    duraction = distance2D(prev, next) / kSpeed;
    Leg();
    return;
  }
  Done();
}

// ShowVane is called right away, while the scissors still need half a second to reach end_point;
// at_rest marks the end of that last move.
void Scissors::Done() {
  start_draw = false;
  eng::log::info("MoveToEndPoint");
  if (line_rnd) line_rnd->gameObject()->setActive(false);
  if (end_point)
    tw::move(gameObject(), end_point->transform().position(), 0.5f).ease(Ease::Linear).onComplete([this] { at_rest = true; });
  else
    at_rest = true;
  // The scissors can also run in a scene without leo_g18, where there is nobody to tell.
  if (auto* s = leo_g18::instance.get()) s->ShowVane();
}

void Scissors::update() {
  if (!start_draw) return;
  draw_delay -= eng::Time::deltaTime();
  if (draw_delay > 0) return;
  // The delay is reset, not carried over, so vertices fall on whole frames: at 60 frames per
  // second, 0.02 s is passed on every second frame, about 30 vertices a second.
  draw_delay = 0.02f;
  if (!line_rnd) return;
  ++line_rnd_vertex_count;
  // The count grows first so that the last index exists when its position is set.
  line_rnd->setPositionCount(line_rnd_vertex_count);
  line_rnd->setPosition(line_rnd_vertex_count - 1, transform().position());
}

}  // namespace game

FB_COMPONENT(game::leo_g18, "leo_g18") {
  using S = game::leo_g18;
  r.field("current_stage", &S::current_stage)
      .field("figure", &S::figure)
      .field("vane_image", &S::vane_image)
      .field("tinplate_sheet", &S::tinplate_sheet)
      .field("scissors", &S::scissors)
      .field("scissors_points_holder", &S::scissors_points_holder)
      .field("excess_metal", &S::excess_metal)
      .field("we_can_cut", &S::we_can_cut)
      .field("metalSound", &S::metalSound)
      .method("ShowVane", &S::ShowVane);
}

FB_COMPONENT(game::Scissors, "Scissors") {
  using S = game::Scissors;
  // Scene data refers to the fields by these strings, so a renamed one must be changed there too.
  r.field("scissors_points_holder", &S::scissors_points_holder)
      .field("end_point", &S::end_point)
      .field("line_rnd", &S::line_rnd)
      .field("image", &S::image)
      .field("point", &S::point);
}
