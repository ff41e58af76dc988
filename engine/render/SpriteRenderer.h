#pragma once
// Draws a sprite at its object's transform: pivot at the object's position, size from the sprite's
// pixels per unit and the object's scale (a negative scale mirrors), rotation about any axis,
// colour tint with alpha, and flips.

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace eng {

class SpriteRenderer : public Renderer {
 public:
  const SpriteRef& sprite() const { return sprite_ref; }
  void setSprite(SpriteRef sprite) { sprite_ref = std::move(sprite); }
  // Loads by path ("Sprites/Family/name" or "Family/name"); keeps the old sprite when missing.
  bool setSprite(std::string_view path);
  Color color() const { return tint; }
  void setColor(Color c) { tint = c; }
  bool flipX() const { return flip_x; }
  bool flipY() const { return flip_y; }
  void setFlipX(bool f) { flip_x = f; }
  void setFlipY(bool f) { flip_y = f; }
  // World-space corners of the drawn sprite (lower-left, upper-left, upper-right, lower-right).
  std::array<Vec3, 4> worldCorners() const;

  void draw(RenderContext& ctx) override;

  // Editor fields.
  SpriteRef sprite_ref;
  Color tint = Color::white();
  bool flip_x = false, flip_y = false;
};

}  // namespace eng
