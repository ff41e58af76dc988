#pragma once
// The base of everything a world camera draws: a sorting layer, an order in the layer, and a draw
// call. Renderers list themselves while enabled and active; cameras sort them each frame by layer,
// then order, then distance (farther first), then the order in which they were enabled.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Draw.h"

namespace eng {

class Camera;

// What a renderer needs to draw itself for one camera.
struct RenderContext {
  SDL_Renderer* renderer = nullptr;
  int output_width = 0, output_height = 0;
  const Camera* camera = nullptr;
  // World point -> output pixels, top-left origin.
  SDL_FPoint project(Vec3 world) const;
  // Output pixels per world unit (vertical).
  float pixels_per_unit = 100;
  draw::Mesh scratch;  // reused between draws
};

class Renderer : public Component {
 public:
  Renderer() = default;
  Renderer(const Renderer& o)
      : Component(o), sorting_layer_name(o.sorting_layer_name), sorting_order(o.sorting_order) {}

  const std::string& sortingLayerName() const { return sorting_layer_name; }
  // An unknown layer name is logged and kept as "Default".
  void setSortingLayerName(std::string name);
  int sortingLayerRank() const;
  int sortingOrder() const { return sorting_order; }
  void setSortingOrder(int order) { sorting_order = order; }
  // Drawn when enabled, active and `visible`; the flag lets game code hide a renderer cheaply.
  bool isVisible() const { return isActiveAndEnabled(); }
  std::uint64_t enableSerial() const { return serial_; }

  virtual void draw(RenderContext& ctx) = 0;

  // Every renderer drawn this frame (enabled and active), in no particular order.
  static const std::vector<Renderer*>& all();
  // Forgets every listed renderer (engine shut-down, after the scenes are gone).
  static void clearRegistry();
  // Sorts a list of renderers into drawing order for a camera at `camera_position` looking along `forward`.
  static void sortForCamera(std::vector<Renderer*>& list, Vec3 camera_position, Vec3 forward);

  // Editor fields.
  std::string sorting_layer_name = "Default";
  int sorting_order = 0;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  std::uint64_t serial_ = 0;
  int list_index_ = -1;
};

}  // namespace eng
