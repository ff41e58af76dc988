// The scripted child in the card scenes: picks the clean sheet and the pencils, then draws every
// picture with the pencil that pulses, one stroke from the last reached marker round the figure.

#include <string>

#include "engine/core/Input.h"
#include "engine/input/Inject.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/drawing/Drawing.h"

namespace game {

namespace {

const char* const kPencils[] = {"Pencil_red", "Pencil_yellow", "Pencil_blue"};

bool impatient() { return child::mode() == child::Mode::Impatient; }

// The stroke that finishes the figure from where it stands.
std::vector<eng::Vec3> remainingStroke(const DrawByPoints& d) {
  std::vector<eng::Vec3> path;
  const int n = d.markerCount();
  if (n < 2) return path;
  int k = d.previousPoint();
  path.push_back(d.points[k]);
  if (d.current_point != 0)
    for (int i = d.current_point; i < n; ++i) path.push_back(d.points[i]);
  if (d.isClosed) path.push_back(d.points[0]);
  return path;
}

}  // namespace

FB_SCENE_PLAYER("mj_g6_s1", 120) {
  using S = mj_g6_s1;
  co_await child::waitUntil([] { return S::instance && S::instance->current_stage == S::stage_1; });
  if (impatient()) {
    // A wrong sheet first (it comes forward, Tessa comments, it goes back), then the clean one twice
    // in a row while it flies.
    co_await child::tap("Sheet_spot");
    co_await child::waitUntil([] {
      eng::GameObject* spot = child::find("Sheet_spot");
      auto* paper = spot ? spot->getComponent<TakePaper>() : nullptr;
      return !paper || !paper->isMoved;
    });
    if (eng::GameObject* clean = child::find("Sheet_clean")) {
      eng::Vec2 p = child::screenPointOf(*clean);
      eng::inject::tapScreenNamed(p, "Sheet_clean");
      eng::inject::idle(4);
      eng::inject::tapScreenNamed(p, "Sheet_clean");
    }
  }
  while (S::instance && S::instance->current_stage == S::stage_1) {
    co_await child::tap("Sheet_clean");
    co_await child::wait(1.5);
  }
  co_await child::waitUntil([] { return !S::instance || S::instance->current_stage == S::stage_3; });
  for (const char* pencil : kPencils) {
    if (!S::instance) break;
    const int before = S::instance->pencils_count;
    co_await child::tap(pencil);
    if (!impatient()) co_await child::waitUntil([before] { return !S::instance || S::instance->pencils_count > before; });
  }
}

FB_SCENE_PLAYER("mj_g7_s1", 180) {
  using S = g1_s2_MJ;
  co_await child::waitUntil([] { return S::instance && S::instance->current(); });
  while (S::instance) {
    DrawByPoints* d = S::instance->current();
    if (!d || d->we_finished) {
      co_await child::wait(0.2);
      if (S::instance && S::instance->current_image_to_draw >= static_cast<int>(S::instance->images.size()) &&
          (!S::instance->current() || S::instance->current()->we_finished))
        break;
      continue;
    }
    co_await child::waitUntil([d] { return d->markerCount() >= 2 || d->we_finished; });
    if (S::instance->pencil_color != d->right_color) {
      if (impatient()) {
        // First a touch on the marker with the wrong pencil: one remark, nothing drawn.
        std::vector<eng::Vec3> touch(2, d->points[d->previousPoint()]);
        co_await child::drag(touch, 2);
      }
      for (eng::GameObject* p : eng::GameObject::findAllWithTag("pencil")) {
        auto* pencil = p->getComponent<TakeColorPencil>();
        if (pencil && pencil->pencil_color == d->right_color) {
          co_await child::tap(p->name());
          break;
        }
      }
      co_await child::wait(0.3);
    }
    if (!S::instance || S::instance->current() != d) continue;
    std::vector<eng::Vec3> stroke = remainingStroke(*d);
    if (impatient() && stroke.size() > 2) {
      // Lifts the finger halfway to the second marker, then carries on from the last one reached.
      eng::Vec3 half = (stroke[0] + stroke[1]) * 0.5f;
      std::vector<eng::Vec3> part{stroke[0]};
      part.push_back(half);
      co_await child::drag(part, 6);
      stroke = remainingStroke(*d);
    }
    co_await child::drag(stroke, 8);
    co_await child::wait(0.3);
  }
}

FB_SCENE_PLAYER("mj_g7_s2", 40) { co_await child::wait(0); }

}  // namespace game
