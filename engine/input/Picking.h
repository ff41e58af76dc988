#pragma once
// What lies under the pointer: the topmost 2D collider at a screen point, plus hooks that tell how
// drawing order, user-interface panels and the camera are found. The presentation module installs
// its answers at engine start; without a hook:
//   sort key       the Renderer on the collider's object (else the first one below it): its
//                  sorting layer rank and order; (0, 0) when there is none
//   UI blocking    ui::pointerOverUI
//   screen/world   Camera::main(); without one, an orthographic size of 5.4 centred on the origin
//                  over the current Screen size

#include <cstdint>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics2D.h"

namespace eng::picking {

// Drawing order of an object: a higher sorting layer index is drawn on top, then a higher order.
struct SortKey {
  int layer = 0;
  int order = 0;
  constexpr auto operator<=>(const SortKey&) const = default;
};

// Answers for the collider's object. nullptr restores the default.
void setSortKeyProvider(std::function<SortKey(const GameObject&)> provider);
SortKey sortKeyOf(const GameObject& object);

// True when a user-interface element under the screen point takes the touch (world gestures then
// ignore the whole touch). nullptr restores the default.
void setUiBlocker(std::function<bool(Vec2 screen)> blocker);
bool uiBlocks(Vec2 screen);

// Screen (pixels, lower-left origin) to world (z 0) and back, for the camera that shows the world.
void setScreenToWorld(std::function<Vec3(Vec2 screen)> convert);
void setWorldToScreen(std::function<Vec2(Vec3 world)> convert);
Vec3 screenToWorld(Vec2 screen);
Vec2 worldToScreen(Vec3 world);

// Layers that gestures pick from (default: all).
void setPickMask(std::uint32_t mask);
std::uint32_t pickMask();

// The topmost collider at a world point: highest sort key, then nearest to the camera (lowest z),
// then the one whose centre is closest to the point. nullptr when there is none.
Collider2D* topmostAt(Vec2 world, std::uint32_t layer_mask);
inline Collider2D* topmostAt(Vec2 world) { return topmostAt(world, pickMask()); }
// The picked object under a screen point (ignores the UI blocker).
GameObject* pickScreen(Vec2 screen);

// Back to the defaults (engine shutdown).
void reset();

}  // namespace eng::picking
