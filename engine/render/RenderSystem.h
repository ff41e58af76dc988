#pragma once
// The presentation module: draws each frame (world cameras in depth order, each with its renderers
// sorted by layer, order and distance; then the canvases by sorting order) and routes the pointer
// to the user interface before the world's gestures see it.
//
// Systems: "ui.pointer" (input phase, order -1000) and "render.frame" (render phase).

#include <SDL.h>

namespace eng {

class RenderSystem {
 public:
  // Draws the whole frame into a renderer of this output size (the frame system calls it, with the
  // colour the frame is cleared to first; without one, what is there is drawn over).
  static void drawFrame(SDL_Renderer* renderer, int output_width, int output_height, const SDL_Color* clear = nullptr);
  // The colour the frame system clears each frame to (the paper colour).
  static constexpr SDL_Color kFrameClear{0xFD, 0xF6, 0xEC, 0xFF};
  // Draws what one camera sees (clearing its viewport as its clear flags say).
  static void drawCamera(class Camera& camera, SDL_Renderer* renderer, int output_width, int output_height);
};

}  // namespace eng
