#include "engine/input/Inject.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Picking.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Physics3D.h"

namespace eng::inject {

namespace {

// The frame loop consumes what was fed after frame n's start at frame n + 1. The pump runs at the
// end of frame n and feeds what frame n + 1 should see; a step queued between frames (after that
// pump) is fed at once.
struct Step {
  std::uint64_t frame;  // the frame that sees it
  std::vector<std::function<void()>> feeds;
};

struct State {
  std::deque<Step> steps;
  std::uint64_t pumped_for = 0;  // the frame the last pump fed for
};

State& S() {
  static State s;
  return s;
}

// Appends a step: the frame after the last planned one, and never earlier than the next frame.
void add(std::function<void()> feed) {
  auto& st = S();
  std::uint64_t frame = Time::frameCount() + 1;
  if (!st.steps.empty()) frame = std::max(frame, st.steps.back().frame + 1);
  if (frame <= st.pumped_for) {
    // Between two frames, after the pump: hand it over now and keep the frame taken.
    feed();
    st.steps.push_back({frame, {}});
    return;
  }
  st.steps.push_back({frame, {std::move(feed)}});
}

void writeTap(std::string_view name, Vec3 world) {
  trace::write("tap", {{"object", std::string(name)}, {"point", {world.x, world.y}}});
}

std::string nameAt(Vec2 screen) {
  GameObject* g = picking::pickScreen(screen);
  return g ? g->name() : std::string();
}

}  // namespace

void traceTap(Vec2 screen) { writeTap(nameAt(screen), picking::screenToWorld(screen)); }

void press(Vec2 screen) { add([screen] { Input::feedPointerDown(screen); }); }
void move(Vec2 screen) { add([screen] { Input::feedPointerMove(screen); }); }
void release(Vec2 screen) { add([screen] { Input::feedPointerUp(screen); }); }
void pressWorld(Vec3 world) { press(picking::worldToScreen(world)); }
void moveWorld(Vec3 world) { move(picking::worldToScreen(world)); }
void releaseWorld(Vec3 world) { release(picking::worldToScreen(world)); }

namespace {
void tapAt(Vec2 screen, int hold_frames, std::string name) {
  add([screen, name = std::move(name)] {
    // Named when the press is handed over, so that it is what the engine will pick then.
    writeTap(name.empty() ? nameAt(screen) : name, picking::screenToWorld(screen));
    Input::feedPointerDown(screen);
  });
  for (int i = 1; i < hold_frames; ++i) add([] {});
  release(screen);
}
}  // namespace

void tapScreen(Vec2 screen, int hold_frames) { tapAt(screen, std::max(1, hold_frames), {}); }
void tapScreenNamed(Vec2 screen, std::string name, int hold_frames) {
  tapAt(screen, std::max(1, hold_frames), std::move(name));
}
void tapWorld(Vec3 world, int hold_frames) { tapScreen(picking::worldToScreen(world), hold_frames); }

Vec2 tapPoint(const GameObject& g) {
  Vec3 point = g.transform().position();
  if (auto* c = g.getComponent<Collider2D>(); c && c->isActiveAndEnabled()) {
    point = Vec3(c->bounds().center(), 0);
  } else if (auto* box = g.getComponent<BoxCollider>(); box && box->isActiveAndEnabled()) {
    point = g.transform().transformPoint(box->center);
  }
  return picking::worldToScreen(point);
}

bool tap(std::string_view object_name, int hold_frames) {
  GameObject* g = GameObject::findByName(object_name);
  if (!g) {
    log::error("Inject: no active object named \"" + std::string(object_name) + "\" to tap");
    return false;
  }
  return tap(g, hold_frames);
}

bool tap(const GameObject* object, int hold_frames) {
  if (!object || !object->alive() || !object->activeInHierarchy()) {
    log::error("Inject: cannot tap an absent or inactive object");
    return false;
  }
  tapAt(tapPoint(*object), std::max(1, hold_frames), object->name());
  return true;
}

void dragScreen(const std::vector<Vec2>& path, int frames_per_segment) {
  if (path.empty()) return;
  int n = std::max(1, frames_per_segment);
  press(path.front());
  for (std::size_t i = 1; i < path.size(); ++i)
    for (int k = 1; k <= n; ++k) move(path[i - 1] + (path[i] - path[i - 1]) * (static_cast<float>(k) / n));
  release(path.back());
}

void dragWorld(const std::vector<Vec3>& path, int frames_per_segment) {
  std::vector<Vec2> screen;
  for (Vec3 p : path) screen.push_back(picking::worldToScreen(p));
  dragScreen(screen, frames_per_segment);
}

void key(Key k) { add([k] { Input::feedKey(k); }); }
void pause(bool paused) { add([paused] { Application::feedPause(paused); }); }
void focus(bool focused) { add([focused] { Application::feedFocus(focused); }); }
void idle(int frames) {
  for (int i = 0; i < frames; ++i) add([] {});
}

bool busy() { return pendingSteps() > 0; }

std::size_t pendingSteps() {
  std::size_t n = 0;
  for (auto& s : S().steps)
    if (s.frame > S().pumped_for) ++n;
  return n;
}

void clear() { S().steps.clear(); }
void reset() {
  S() = State{};
  // Before the first frame nothing has been pumped: steps for frame 1 are handed over at once.
  S().pumped_for = Time::frameCount() + 1;
}

void pump() {
  auto& st = S();
  std::uint64_t next = Time::frameCount() + 1;
  st.pumped_for = next;
  // Steps whose frame has gone by unfed (none in a normal run) come late rather than never.
  while (!st.steps.empty() && st.steps.front().frame <= next) {
    auto feeds = std::move(st.steps.front().feeds);
    bool current = st.steps.front().frame == next;
    if (!current) st.steps.pop_front();
    else st.steps.front().feeds.clear();
    for (auto& f : feeds) f();
    if (current) break;
  }
}

}  // namespace eng::inject

namespace eng {
namespace {
EventToken platform_press_token = 0;
}  // namespace
FB_ENGINE_MODULE(eng::EngineModule{"inject", 31,
                                   [](const EngineConfig&) {
                                     inject::reset();
                                     Engine::addSystem(Phase::EndOfFrame, "inject", [] { inject::pump(); }, 1000);
                                     // A real press is traced as an injected tap is: what it would pick.
                                     platform_press_token = Input::onPlatformPress().add([](Vec2 screen) {
                                       inject::traceTap(screen);
                                     });
                                   },
                                   [] {
                                     inject::reset();
                                     Input::onPlatformPress().remove(platform_press_token);
                                     platform_press_token = 0;
                                   }});
}  // namespace eng
