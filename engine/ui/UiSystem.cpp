/*
 * Lays out the canvases and turns their object trees into ordered lists of graphics to draw.
 * layoutAll places the canvases and then walks down from the roots, since a child's rectangle
 * depends on its parent's size. For drawing, drawingCanvases sorts the canvases, collectItems
 * flattens the tree of one of them, and drawCanvases sends the items to the renderer. Group alpha,
 * raycast blocking and clipping are passed down by value during the walk, so siblings do not
 * affect each other.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace eng::ui {

namespace {

// The order matters: the object's own rectangle comes first, then its groups arrange the children
// against it, and then the children lay out their own subtrees. An inactive object ends the
// descent.
void layoutTree(GameObject& go) {
  if (!go.activeInHierarchy()) return;
  if (auto* rt = go.getComponent<RectTransform>()) rt->applyLayout();
  for (auto* lg : go.getComponents<LayoutGroup>())
    if (lg->enabled()) lg->arrange();
  for (std::size_t i = 0; i < go.childCount(); ++i) layoutTree(*go.child(i));
}

bool isDrawingCanvas(const Canvas* c) { return c->isRootCanvas() || c->override_sorting; }

struct Walk {
  const Canvas* mapping;
  std::vector<CanvasItem>* out;
};

// Screen rectangle (lower-left origin) around a rectangle.
SDL_FRect screenBounds(const RectTransform& rt, const Canvas& canvas) {
  // Uses the smallest upright box around the corners, so a rotated rectangle gets a clip larger
  // than itself.
  auto corners = rt.worldCorners();
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto& w : corners) {
    Vec2 s = canvas.worldToScreen(w);
    x0 = std::min(x0, s.x);
    y0 = std::min(y0, s.y);
    x1 = std::max(x1, s.x);
    y1 = std::max(y1, s.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

SDL_FRect intersect(const SDL_FRect& a, const SDL_FRect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that do not meet give a zero width or height instead of a negative one, and
  // drawCanvases skips such items.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void walk(GameObject& go, const Walk& w, float alpha, bool blocks, bool clipped, SDL_FRect clip, bool root) {
  if (!go.activeInHierarchy()) return;
  if (!root) {
    // A nested canvas with its own sorting is collected separately, so going on here would draw it
    // twice. The root flag keeps the canvas being collected from stopping at itself.
    if (auto* nested = go.getComponent<Canvas>(); nested && nested->enabled() && nested->override_sorting) return;
  }
  for (auto* g : go.getComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    if (g->ignore_parent_groups) {
      alpha = g->group_alpha;
      blocks = g->blocks_raycasts;
    } else {
      alpha *= g->group_alpha;
      blocks = blocks && g->blocks_raycasts;
    }
  }
  for (auto& c : go.components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (g && g->isActiveAndEnabled()) w.out->push_back({g, w.mapping, alpha, blocks, clipped, clip});
  }
  // Runs after the object's own graphics were added, so a mask clips its descendants but not the
  // graphics beside it. Nested masks narrow the clip to their overlap.
  if (auto* mask = go.getComponent<RectMask>(); mask && mask->enabled()) {
    if (auto* rt = go.getComponent<RectTransform>()) {
      SDL_FRect r = screenBounds(*rt, *w.mapping);
      clip = clipped ? intersect(clip, r) : r;
      clipped = true;
    }
  }
  for (std::size_t i = 0; i < go.childCount(); ++i) walk(*go.child(i), w, alpha, blocks, clipped, clip, false);
}

}  // namespace

void layoutAll() {
  // Copy: placement never enables canvases, but be safe against changes while iterating.
  std::vector<Canvas*> canvases = Canvas::all();
  // Placement finishes for the whole list before any tree is laid out. Nested canvases need no
  // layout call of their own, because the walk from their root reaches them.
  for (Canvas* c : canvases)
    if (c->isActiveAndEnabled()) c->updatePlacement();
  for (Canvas* c : canvases)
    if (c->isActiveAndEnabled() && c->isRootCanvas()) layoutTree(*c->gameObject());
}

std::vector<Canvas*> drawingCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : Canvas::all())
    if (c->isActiveAndEnabled() && isDrawingCanvas(c)) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    if (a->sorting_order != b->sorting_order) return a->sorting_order < b->sorting_order;
    // With equal sorting orders, the canvas with the higher enable serial is drawn later and so
    // lies on top.
    return a->enableSerial() < b->enableSerial();
  });
  return out;
}

std::vector<CanvasItem> collectItems(Canvas& canvas) {
  std::vector<CanvasItem> items;
  Walk w{canvas.rootCanvas(), &items};
  // Alpha and blocking of groups above a nested canvas still apply to it.
  float alpha = 1;
  bool blocks = true;
  if (!canvas.isRootCanvas()) {
    std::vector<GameObject*> chain;
    for (GameObject* g = canvas.gameObject()->parent(); g; g = g->parent()) chain.push_back(g);
    // The chain was gathered from the parent upwards and is read backwards, so that a group
    // ignoring its parents replaces what came from above. Alphas of 0.5 and 0.5 give 0.25, or 0.5
    // if the inner group ignores its parents.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      for (auto* g : (*it)->getComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        alpha = g->ignore_parent_groups ? g->group_alpha : alpha * g->group_alpha;
        blocks = g->ignore_parent_groups ? g->blocks_raycasts : blocks && g->blocks_raycasts;
      }
  }
  walk(*canvas.gameObject(), w, alpha, blocks, false, {}, true);
  return items;
}

void drawCanvases(SDL_Renderer* renderer, int width, int height) {
  UiDrawContext ctx;
  ctx.renderer = renderer;
  ctx.output_width = width;
  ctx.output_height = height;
  for (Canvas* canvas : drawingCanvases()) {
    bool clip_on = false;
    for (const CanvasItem& item : collectItems(*canvas)) {
      if (item.alpha <= 0.002f) continue;
      if (item.clipped) {
        // SDL counts y from the top, the clip from the bottom: at height 600, a clip with y 100
        // and height 200 starts at 600 - 300 = 300.
        SDL_Rect r{static_cast<int>(std::floor(item.clip.x)),
                   static_cast<int>(std::floor(static_cast<float>(height) - (item.clip.y + item.clip.h))),
                   static_cast<int>(std::ceil(item.clip.w)), static_cast<int>(std::ceil(item.clip.h))};
        if (r.w <= 0 || r.h <= 0) continue;
        SDL_RenderSetClipRect(renderer, &r);
        clip_on = true;
      } else if (clip_on) {
        SDL_RenderSetClipRect(renderer, nullptr);
        clip_on = false;
      }
      ctx.canvas = item.canvas;
      ctx.alpha = item.alpha;
      item.graphic->drawGraphic(ctx);
    }
    // The clip is renderer state and would otherwise carry over to the next canvas and to later
    // drawing.
    if (clip_on) SDL_RenderSetClipRect(renderer, nullptr);
  }
}

}  // namespace eng::ui
