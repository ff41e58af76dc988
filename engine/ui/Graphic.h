#pragma once
// Drawn elements of the user interface: the Graphic base (colour, raycast target), Image (sprite,
// simple / sliced / filled) and Text.

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/render/Draw.h"
#include "engine/render/Sprite.h"
#include "engine/text/TextLayout.h"

namespace eng::ui {

class Canvas;
class RectTransform;

// What a graphic needs to draw itself.
struct UiDrawContext {
  SDL_Renderer* renderer = nullptr;
  int output_width = 0, output_height = 0;
  const Canvas* canvas = nullptr;
  float alpha = 1;  // canvas groups above
  draw::Mesh mesh;
};

class Graphic : public Component {
 public:
  Color color() const { return tint; }
  void setColor(Color c) { tint = c; }
  // The colour a selectable's transition multiplies in (white when none).
  void setTransitionColor(Color c) { transition_tint_ = c; }
  Color drawnColor() const { return tint * transition_tint_; }
  bool raycastTarget() const { return raycast_target; }
  void setRaycastTarget(bool b) { raycast_target = b; }
  RectTransform* rectTransform() const;
  Canvas* canvas() const;

  virtual void drawGraphic(UiDrawContext& ctx) = 0;
  // Local point -> output pixels (top-left origin).
  std::function<SDL_FPoint(Vec2)> mapper(const UiDrawContext& ctx) const;

  // Editor fields.
  Color tint = Color::white();
  bool raycast_target = true;

 private:
  Color transition_tint_ = Color::white();
};

enum class ImageType { Simple, Sliced, Filled };

class Image : public Graphic {
 public:
  const SpriteRef& sprite() const { return sprite_ref; }
  void setSprite(SpriteRef s) { sprite_ref = std::move(s); }
  float fillAmount() const { return fill_amount; }
  void setFillAmount(float f) { fill_amount = std::clamp(f, 0.0f, 1.0f); }
  // Sets the rectangle's size to the sprite's pixel size.
  void setNativeSize();

  void drawGraphic(UiDrawContext& ctx) override;

  SpriteRef sprite_ref;
  ImageType image_type = ImageType::Simple;
  draw::FillMethod fill_method = draw::FillMethod::Radial360;
  float fill_amount = 1;
  int fill_origin = 0;
  bool fill_clockwise = true;
  bool preserve_aspect = false;
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class WrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// A texture owned by one component; copies start empty.
class OwnedTexture {
 public:
  OwnedTexture() = default;
  OwnedTexture(const OwnedTexture&) {}
  OwnedTexture& operator=(const OwnedTexture&) = delete;
  ~OwnedTexture() { reset(); }
  SDL_Texture* get(SDL_Renderer* renderer) const;
  // Replaces the texture with one made from the surface (the surface stays the caller's).
  SDL_Texture* set(SDL_Renderer* renderer, SDL_Surface* surface);
  void reset();

 private:
  SDL_Texture* texture_ = nullptr;
  SDL_Renderer* owner_ = nullptr;
  std::uint64_t generation_ = 0;
};

class Text : public Graphic {
 public:
  const std::string& text() const { return content; }
  void setText(std::string t) { content = std::move(t); }
  int fontSize() const { return font_size; }
  void setFontSize(int s) { font_size = s; }
  // The size drawn last (after best fit), in canvas units.
  int renderedFontSize() const { return rendered_size_; }
  // The layout of the last drawing (pixels of the output).
  const text::Layout& lastLayout() const { return layout_; }
  // Content width and height in canvas units at the set size (laid out on demand).
  Vec2 preferredSize();

  void drawGraphic(UiDrawContext& ctx) override;

  std::string content;
  std::string font = "Arial.ttf";
  int font_size = 14;
  FontStyle font_style = FontStyle::Normal;
  text::Align alignment = text::Align::UpperLeft;
  bool best_fit = false;
  int min_size = 10, max_size = 40;
  float line_spacing = 1;
  WrapMode horizontal_overflow = WrapMode::Wrap;
  VerticalWrapMode vertical_overflow = VerticalWrapMode::Truncate;

 private:
  text::Style styleFor(float pixel_scale) const;
  std::string cache_key_;
  text::Layout layout_;
  OwnedTexture texture_;
  Rect texture_local_{};
  Uint32 texture_rgb_ = 0xFFFFFFFF;  // colour baked into the texture (none yet)
  float overflow_x_ = 0, overflow_y_ = 0;  // where the texture goes, in local units
  int rendered_size_ = 0;
};

}  // namespace eng::ui

FB_ENUM_NAMES(eng::ui::ImageType, {eng::ui::ImageType::Simple, "Simple"}, {eng::ui::ImageType::Sliced, "Sliced"},
              {eng::ui::ImageType::Filled, "Filled"});
FB_ENUM_NAMES(eng::draw::FillMethod, {eng::draw::FillMethod::Horizontal, "Horizontal"},
              {eng::draw::FillMethod::Vertical, "Vertical"}, {eng::draw::FillMethod::Radial90, "Radial90"},
              {eng::draw::FillMethod::Radial180, "Radial180"}, {eng::draw::FillMethod::Radial360, "Radial360"});
FB_ENUM_NAMES(eng::ui::FontStyle, {eng::ui::FontStyle::Normal, "Normal"}, {eng::ui::FontStyle::Bold, "Bold"},
              {eng::ui::FontStyle::Italic, "Italic"}, {eng::ui::FontStyle::BoldAndItalic, "BoldAndItalic"});
FB_ENUM_NAMES(eng::ui::WrapMode, {eng::ui::WrapMode::Wrap, "Wrap"}, {eng::ui::WrapMode::Overflow, "Overflow"});
FB_ENUM_NAMES(eng::ui::VerticalWrapMode, {eng::ui::VerticalWrapMode::Truncate, "Truncate"},
              {eng::ui::VerticalWrapMode::Overflow, "Overflow"});
