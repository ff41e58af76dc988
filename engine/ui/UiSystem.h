#pragma once
// The user interface's frame work: laying out every canvas (placement, scaler, rectangles, layout
// groups) and drawing the canvases in sorting order. The presentation module calls these; tests may too.

#include <SDL.h>

#include <vector>

namespace eng::ui {

class Canvas;
class Graphic;

// Updates the placement and layout of every enabled canvas.
void layoutAll();
// Draws every canvas over what the cameras drew.
void drawCanvases(SDL_Renderer* renderer, int output_width, int output_height);

// One graphic of a canvas in drawing order, with what the tree above it says.
struct CanvasItem {
  Graphic* graphic;
  const Canvas* canvas;  // the canvas that maps it to the screen (the root)
  float alpha;
  bool blocks_raycasts;
  bool clipped;
  SDL_FRect clip;  // screen pixels, lower-left origin, when clipped
};
// Canvases that draw on their own (root canvases and nested ones with their own sorting), in
// drawing order, and the graphics of one of them in drawing order.
std::vector<Canvas*> drawingCanvases();
std::vector<CanvasItem> collectItems(Canvas& canvas);

}  // namespace eng::ui
