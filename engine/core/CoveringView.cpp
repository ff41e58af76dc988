/*
 * Keeps the views that cover the game in a list in opening order; the last one is topmost and gets
 * the back key and the pointer. The game is paused by the first pausing view and resumed when the
 * last pausing one closes, however many non-pausing views are open. The list is dropped when the
 * engine shuts down its modules.
 */
#include "engine/core/CoveringView.h"

#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Input.h"
#include "engine/core/Trace.h"

namespace eng {

namespace {

struct View {
  CoveringView::Id id;
  std::string name;
  Handle<GameObject> root;
  bool drawn;
  std::function<void()> on_back;
  bool pauses_game;
};

struct State {
  std::vector<View> views;
  CoveringView::Id next_id = 1;
};
State& S() {
  static State s;
  return s;
}

FB_ENGINE_MODULE(EngineModule{"CoveringView", 5, nullptr, [] { CoveringView::reset(); }});

}  // namespace

namespace {
bool anyPausing() {
  for (const View& v : S().views)
    if (v.pauses_game) return true;
  return false;
}
}  // namespace

CoveringView::Id CoveringView::open(std::string name, GameObject* root, std::function<void()> on_back,
                                    bool pauses_game) {
  // Asked before the push, or the new view would count itself. A second pausing view finds one
  // open already, so no second pause is sent.
  const bool first = pauses_game && !anyPausing();
  const Id id = S().next_id++;
  trace::write("covering_view", {{"name", name}, {"state", "open"}});
  S().views.push_back({id, std::move(name), Handle<GameObject>(root), root != nullptr, std::move(on_back), pauses_game});
  if (first) {
    Application::setCovered(true);
    Application::feedFocus(false);
    Application::feedPause(true);
  }
  return id;
}

void CoveringView::close(Id id) {
  auto& v = S().views;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->id != id) continue;
    trace::write("covering_view", {{"name", it->name}, {"state", "closed"}});
    // Copied, since erase() destroys the entry.
    const bool paused = it->pauses_game;
    v.erase(it);
    if (paused && !anyPausing()) {
      Application::setCovered(false);
      Application::feedPause(false);
      Application::feedFocus(true);
    }
    return;
  }
}

bool CoveringView::isOpen() { return !S().views.empty(); }

std::string CoveringView::topName() { return S().views.empty() ? std::string() : S().views.back().name; }

// True while a view is open, pressed or not; a view with an empty on_back still swallows the key.
bool CoveringView::routeBackKey(bool back_pressed) {
  if (S().views.empty()) return false;
  if (back_pressed) {
    // The callback may close the view (and open another): call a copy.
    auto on_back = S().views.back().on_back;
    if (on_back) on_back();
  }
  return true;
}

bool CoveringView::pointerMayReach(const GameObject* object) {
  if (S().views.empty()) return true;
  const View& top = S().views.back();
  const GameObject* root = top.root.get();
  if (!root || !object) return false;
  // Starts at the object itself, so a hit on the root counts too.
  for (const GameObject* o = object; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// Drops the views without calling on_back or sending focus and pause events; ids start again at 1.
void CoveringView::reset() { S() = State{}; }

}  // namespace eng
