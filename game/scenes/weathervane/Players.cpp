// The scripted child in the weathervane scenes.

#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/weathervane/Weathervane.h"

namespace game {

namespace {

// From the last reached marker through every marker still to join.
std::vector<eng::Vec3> remainingOutline(const DrawByPoints& d) {
  std::vector<eng::Vec3> path;
  if (d.markerCount() < 2) return path;
  path.push_back(d.points[d.previousPoint()]);
  for (int i = d.current_point; i < d.markerCount(); ++i) path.push_back(d.points[i]);
  return path;
}

}  // namespace

// Cut-scenes: the child watches.
FB_SCENE_PLAYER("leo18_0", 60) { co_await child::wait(0); }

// Draws the rooster in one stroke once Mama has spoken, then watches the scissors. The impatient
// child first scribbles off the markers (nothing is drawn), then lifts the finger half-way to the
// next marker and starts again from the last one reached.
FB_SCENE_PLAYER("leo18_1", 90) {
  using S = leo_g18;
  co_await child::waitUntil([] { return S::instance && S::instance->we_can_cut; });
  while (S::instance && !S::instance->we_finished()) {
    DrawByPoints* d = S::instance->outline();
    std::vector<eng::Vec3> stroke = remainingOutline(*d);
    if (stroke.size() < 2) break;
    if (child::mode() == child::Mode::Impatient && d->current_point <= 3) {
      eng::Vec3 a = stroke[0], b = stroke[1];
      eng::Vec3 mid = (a + b) * 0.5f;
      std::vector<eng::Vec3> scribble{mid, mid + eng::Vec3{0.6f, 0.6f, 0}, b};  // not started on a marker
      co_await child::drag(scribble, 6);
      std::vector<eng::Vec3> lifted{a, (a + mid) * 0.5f};  // lifted half-way
      co_await child::drag(lifted, 6);
      co_await child::wait(0.3);
      if (!S::instance || S::instance->we_finished()) break;
      stroke = remainingOutline(*S::instance->outline());
      if (stroke.size() < 2) break;
      // The lifted stroke is over: one marker further, then a lift once more.
      std::vector<eng::Vec3> one{stroke[0], stroke[1]};
      co_await child::drag(one, 8);
      co_await child::wait(0.3);
      continue;
    }
    co_await child::drag(stroke, 8);
    co_await child::wait(0.3);
  }
}

FB_SCENE_PLAYER("leo18_2", 120) { co_await child::wait(0); }

}  // namespace game
