/*
 * Registers the fields of the drawn elements and draws images and text through an SDL renderer.
 * Both drawGraphic() methods start from a rectangle in local units, turn its corners into output
 * pixels with mapper(), try a direct copy when the result is upright, and otherwise build a quad
 * in the context's mesh. Text also keeps its layout and a texture between draws and remakes them
 * only when something they depend on has changed. The alpha of the canvas groups arrives in the
 * context and is multiplied into the drawn colour.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace eng::ui {

FB_COMPONENT(Graphic, "Graphic") {
  r.field("color", &Graphic::tint).field("raycastTarget", &Graphic::raycast_target);
}

FB_COMPONENT(Image, "Image") {
  r.inherit("Graphic")
      .field("sprite", &Image::sprite_ref)
      .field("imageType", &Image::image_type)  // "type" names the component itself
      .field("fillMethod", &Image::fill_method)
      .field("fillAmount", &Image::fill_amount)
      .field("fillOrigin", &Image::fill_origin)
      .field("fillClockwise", &Image::fill_clockwise)
      .field("preserveAspect", &Image::preserve_aspect)
      .method("SetNativeSize", &Image::setNativeSize)
      .method("SetFillAmount", &Image::setFillAmount);
}

FB_COMPONENT(Text, "Text") {
  r.inherit("Graphic")
      .field("text", &Text::content)
      .field("font", &Text::font)
      .field("fontSize", &Text::font_size)
      .field("fontStyle", &Text::font_style)
      .field("alignment", &Text::alignment)
      .field("resizeTextForBestFit", &Text::best_fit)
      .field("resizeTextMinSize", &Text::min_size)
      .field("resizeTextMaxSize", &Text::max_size)
      .field("lineSpacing", &Text::line_spacing)
      .field("horizontalOverflow", &Text::horizontal_overflow)
      .field("verticalOverflow", &Text::vertical_overflow)
      .method("SetText", &Text::setText);
}

RectTransform* Graphic::rectTransform() const { return gameObject()->getComponent<RectTransform>(); }
Canvas* Graphic::canvas() const { return gameObject()->getComponentInParent<Canvas>(); }

std::function<SDL_FPoint(Vec2)> Graphic::mapper(const UiDrawContext& ctx) const {
  // The matrix and the height are captured by value, but the canvas only by pointer, so the
  // function must not outlive the canvas. Screen y grows upwards and output y downwards: at height
  // 600, a screen y of 100 becomes 500. Without a canvas, world x and y serve directly as screen
  // pixels.
  const Affine& m = transform().localToWorld();
  const Canvas* canvas = ctx.canvas;
  float h = static_cast<float>(ctx.output_height);
  return [m, canvas, h](Vec2 local) {
    Vec3 world = m.apply({local.x, local.y, 0});
    Vec2 s = canvas ? canvas->worldToScreen(world) : world.xy();
    return SDL_FPoint{s.x, h - s.y};
  };
}

void Image::setNativeSize() {
  auto* rt = rectTransform();
  if (!rt || !sprite_ref) return;
  SDL_Rect reg = sprite_ref->region();
  // One local unit per pixel at 100 pixels per unit; a region 64 pixels wide at 50 pixels per unit
  // becomes 128 units wide.
  float k = 100.0f / sprite_ref->pixelsPerUnit();
  rt->setSizeWithCurrentAnchors(0, static_cast<float>(reg.w) * k);
  rt->setSizeWithCurrentAnchors(1, static_cast<float>(reg.h) * k);
}

void Image::drawGraphic(UiDrawContext& ctx) {
  auto* rt = rectTransform();
  if (!rt) return;
  Color c = drawnColor();
  c.a *= ctx.alpha;
  if (c.a <= 0.002f) return;
  draw::QuadSpec q;
  q.local = rt->rect();
  q.color = c;
  // Only the renderer's own drawing needs a texture of the image: made when it comes to that.
  auto texture = [&]() -> SDL_Texture* { return sprite_ref ? sprite_ref->image()->texture(ctx.renderer) : nullptr; };
  if (sprite_ref) {
    const SpriteImage& img = *sprite_ref->image();
    SDL_Rect reg = sprite_ref->region();
    float iw = static_cast<float>(img.width()), ih = static_cast<float>(img.height());
    // The region counts y from the top of the image, while v runs from the bottom, so v starts at
    // the region's lower edge. In an image 200 high, a region with y 50 and height 100 gives v = 1
    // - 150/200 = 0.25 and a v height of 0.5.
    q.uv = {reg.x / iw, 1.0f - (reg.y + reg.h) / ih, reg.w / iw, reg.h / ih};
    // Shrinks the rectangle to the sprite's proportions and centres it. A square sprite in a 200 x
    // 100 rectangle has sa = 1 and ra = 2, so the width becomes 100 and x moves by 50. The height
    // checks keep zero out of the divisions.
    if (preserve_aspect && reg.h > 0 && q.local.height > 0) {
      float sa = static_cast<float>(reg.w) / reg.h, ra = q.local.width / q.local.height;
      if (ra > sa) {
        float w = q.local.height * sa;
        q.local.x += (q.local.width - w) / 2;
        q.local.width = w;
      } else {
        float hh = q.local.width / sa;
        q.local.y += (q.local.height - hh) / 2;
        q.local.height = hh;
      }
    }
  }
  auto map = mapper(ctx);
  // A full fill covers the whole rectangle, and a sliced image without borders has no edges to
  // keep unstretched, so both can be drawn like a simple one.
  bool simple = image_type == ImageType::Simple || (image_type == ImageType::Filled && fill_amount >= 1) ||
                (image_type == ImageType::Sliced && !(sprite_ref && sprite_ref->hasBorder()));
  if (simple) {
    // Upright rectangles are copied or filled directly (fast in the software renderer).
    SDL_FPoint p[4] = {map({q.local.x, q.local.y}), map({q.local.x, q.local.y + q.local.height}),
                       map({q.local.x + q.local.width, q.local.y + q.local.height}),
                       map({q.local.x + q.local.width, q.local.y})};
    SDL_FRect dst;
    bool mx = false, my = false;
    if (draw::uprightRect(p, dst, mx, my)) {
      SDL_Color col = draw::toSdlColor(q.color);
      if (!sprite_ref) {
        draw::fillRect(ctx.renderer, dst, col, col.a != 255);  // opaque: a plain fill
        return;
      }
      // Each attempt that returns false hands over to the next; texture() is called only for the
      // third, so the first two create no texture here.
      if (sprite_ref->drawResampled(ctx.renderer, p, col)) return;
      if (draw::drawPixels(ctx.renderer, sprite_ref->image()->pyramid(), sprite_ref->region(), p, col)) return;
      SDL_Rect src = sprite_ref->region();
      if (draw::blitUpright(ctx.renderer, texture(), &src, p, col, false, false, sprite_ref->image()->opaque())) return;
    }
  }
  // The mesh belongs to the context, so geometry left by an earlier draw has to go first.
  ctx.mesh.clear();
  if (image_type == ImageType::Filled) {
    draw::addFilledQuad(ctx.mesh, q, fill_method, fill_amount, fill_origin, fill_clockwise, map);
  } else if (image_type == ImageType::Sliced && sprite_ref && sprite_ref->hasBorder()) {
    const float* b = sprite_ref->border();
    float k = 100.0f / sprite_ref->pixelsPerUnit();
    // The border is needed in three measures: b in sprite pixels, bl in local units and bu as a
    // fraction of the image. A left border of 10 at 50 pixels per unit, in an image 200 wide,
    // gives 20 and 0.05. Entries 0 and 2 are horizontal, 1 and 3 vertical.
    float bl[4] = {b[0] * k, b[1] * k, b[2] * k, b[3] * k};
    float iw = static_cast<float>(sprite_ref->image()->width()), ih = static_cast<float>(sprite_ref->image()->height());
    float bu[4] = {b[0] / iw, b[1] / ih, b[2] / iw, b[3] / ih};
    if (draw::drawSlicedPixels(ctx.renderer, sprite_ref->image()->pyramid(), sprite_ref->region(), b, q, bl, map))
      return;
    draw::addSlicedQuad(ctx.mesh, q, bl, bu, map);
  } else {
    draw::addQuad(ctx.mesh, q, map);
  }
  ctx.mesh.draw(ctx.renderer, texture());
}

// ---------------------------------------------------------------- text

SDL_Texture* OwnedTexture::get(SDL_Renderer* renderer) const {
  // The renderer's address alone is not enough, since a new renderer may be allocated where an old
  // one was; the generation tells them apart.
  if (texture_ && owner_ == renderer && generation_ == draw::rendererGeneration()) return texture_;
  return nullptr;
}

SDL_Texture* OwnedTexture::set(SDL_Renderer* renderer, SDL_Surface* surface) {
  // The old texture goes first, so a null renderer or surface leaves this empty.
  reset();
  if (!renderer || !surface) return nullptr;
  texture_ = SDL_CreateTextureFromSurface(renderer, surface);
  owner_ = renderer;
  generation_ = draw::rendererGeneration();
  if (texture_) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  return texture_;
}

void OwnedTexture::reset() {
  // Destroying an SDL renderer also frees its textures, so one from an earlier generation is only
  // forgotten, not destroyed again.
  if (texture_ && generation_ == draw::rendererGeneration()) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  owner_ = nullptr;
}

text::Style Text::styleFor(float s) const {
  text::Style st;
  st.font = font;
  // `s` is output pixels per local unit: size 14 at 1.5 gives 21. At least 1 is kept, however
  // small the scale.
  st.size = std::max(1, static_cast<int>(std::lround(static_cast<float>(font_size) * s)));
  st.bold = font_style == FontStyle::Bold || font_style == FontStyle::BoldAndItalic;
  st.align = alignment;
  st.wrap = horizontal_overflow == WrapMode::Wrap;
  st.truncate = vertical_overflow == VerticalWrapMode::Truncate;
  st.best_fit = best_fit;
  st.min_size = std::max(1, static_cast<int>(std::lround(static_cast<float>(min_size) * s)));
  st.max_size = std::max(1, static_cast<int>(std::lround(static_cast<float>(max_size) * s)));
  st.line_spacing = line_spacing;
  return st;
}

Vec2 Text::preferredSize() {
  text::Style st = styleFor(1);
  // Best fit and wrapping would tie the result to a box, so both are off and the box is made huge.
  st.best_fit = false;
  st.wrap = false;
  text::Layout l = text::layout(content, st, 1e6f, 1e6f);
  return {l.content_width, l.content_height};
}

void Text::drawGraphic(UiDrawContext& ctx) {
  auto* rt = rectTransform();
  if (!rt || content.empty()) return;
  Color c = drawnColor();
  c.a *= ctx.alpha;
  if (c.a <= 0.002f) return;
  // Text is laid out in output pixels, so that it stays sharp at any canvas scale.
  Vec3 ls = transform().lossyScale();
  // The font size follows the vertical scale; `sx` serves only horizontal measures. Mirroring is
  // left to mapper(), hence the absolute values.
  float s = (ctx.canvas ? ctx.canvas->pixelsPerUnit() : 1.0f) * std::fabs(ls.y);
  if (s <= 1e-5f) return;
  float sx = (ctx.canvas ? ctx.canvas->pixelsPerUnit() : 1.0f) * std::fabs(ls.x);
  Rect r = rt->rect();
  float box_w = r.width * sx, box_h = r.height * s;
  text::Style st = styleFor(s);
  char key_tail[160];
  // The key must contain every setting that affects the layout, or a change to it would keep
  // showing the old text. The best-fit limits count only while best fit is on. The colour is left
  // out because it needs a new texture but no new layout.
  std::snprintf(key_tail, sizeof key_tail, "|%s|%d|%d|%d|%d|%d|%d|%d|%.3f|%.1f|%.1f", font.c_str(), st.size,
                st.bold ? 1 : 0, static_cast<int>(st.align), st.wrap ? 1 : 0, st.truncate ? 1 : 0,
                st.best_fit ? st.min_size : -1, st.best_fit ? st.max_size : -1, st.line_spacing, box_w, box_h);
  // The colour is baked into the texture (a plain blend is much faster than a tinted one in the
  // software renderer); only the alpha is applied while drawing.
  SDL_Color rgb = draw::toSdlColor(c);
  // Packed as 0xRRGGBB: (255, 128, 0) gives 0xFF8000. The top byte stays zero, so the initial
  // 0xFFFFFFFF never matches and the first colour counts as new.
  Uint32 rgb_value = (static_cast<Uint32>(rgb.r) << 16) | (static_cast<Uint32>(rgb.g) << 8) | rgb.b;
  std::string key = content + key_tail;
  SDL_Texture* tex = texture_.get(ctx.renderer);
  bool relayout = key != cache_key_;
  if (relayout || !tex || rgb_value != texture_rgb_) {
    if (relayout) {
      cache_key_ = key;
      layout_ = text::layout(content, st, box_w, box_h);
      // Text that may overflow gets a larger box, placed by the alignment.
      float w = box_w, h = box_h;
      overflow_x_ = overflow_y_ = 0;
      // Alignments are numbered row by row, three to a row: value 5 is row 1, column 2.
      int row = static_cast<int>(st.align) / 3, col = static_cast<int>(st.align) % 3;
      if (!st.wrap && layout_.content_width > w) {
        // Content 130 wide in a box of 100 gives extra = 32: the box grows to 132 and, when
        // centred, starts 16 pixels further left.
        float extra = layout_.content_width - w + 2;
        overflow_x_ = col == 0 ? 0 : col == 1 ? -extra / 2 : -extra;
        w += extra;
      }
      if (!st.truncate && layout_.content_height > h) {
        float extra = layout_.content_height - h + 2;
        overflow_y_ = row == 0 ? 0 : row == 1 ? -extra / 2 : -extra;  // from the top, downwards
        h += extra;
      }
      // Laid out again so that the lines are aligned within the enlarged box.
      if (w != box_w || h != box_h) layout_ = text::layout(content, st, w, h);
      rendered_size_ = static_cast<int>(std::lround(static_cast<float>(layout_.size) / s));
    }
    // A new colour only draws the same layout again.
    SDL_Point at{0, 0};
    SDL_Surface* surf = text::render(layout_, st, &at, rgb_value);
    tex = texture_.set(ctx.renderer, surf);
    texture_rgb_ = rgb_value;
    float iw = surf ? static_cast<float>(surf->w) : 0, ih = surf ? static_cast<float>(surf->h) : 0;
    // SDL copies the pixels into the texture, so the surface can go once its size has been read.
    if (surf) SDL_FreeSurface(surf);
    // Local placement: the box's top-left is the rectangle's top-left shifted by the overflow; the
    // texture holds only the part of the box with text in it.
    float left = r.x + (overflow_x_ + static_cast<float>(at.x)) / sx;
    // Pixels count down from the top and local y counts up, hence the subtraction. With r.y = -20,
    // height 40, at.y = 4, no overflow and s = 2, top is 18; a texture 30 pixels high then has its
    // lower edge at 3.
    float top = r.y + r.height - (overflow_y_ + static_cast<float>(at.y)) / s;
    texture_local_ = {left, top - ih / s, iw / sx, ih / s};
  }
  if (!tex) return;
  draw::QuadSpec q;
  q.local = texture_local_;
  // White, because tinting with the colour again would apply it twice.
  q.color = Color::white().withAlpha(c.a);
  auto map = mapper(ctx);
  const Rect& l = texture_local_;
  SDL_FPoint p[4] = {map({l.x, l.y}), map({l.x, l.y + l.height}), map({l.x + l.width, l.y + l.height}),
                     map({l.x + l.width, l.y})};
  SDL_FRect dst;
  bool mx = false, my = false;
  if (draw::uprightRect(p, dst, mx, my)) {
    // Pixel-aligned, so the glyphs stay crisp.
    float x0 = std::round(dst.x), y0 = std::round(dst.y);
    float w = std::round(dst.w), h = std::round(dst.h);
    SDL_FPoint qd[4] = {{x0, y0 + h}, {x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}};
    // The rounded corners were built unmirrored, so the flags from uprightRect() swap them back
    // into the order of `p`.
    if (mx) {
      std::swap(qd[0], qd[3]);
      std::swap(qd[1], qd[2]);
    }
    if (my) {
      std::swap(qd[0], qd[1]);
      std::swap(qd[3], qd[2]);
    }
    if (draw::blitUpright(ctx.renderer, tex, nullptr, qd, SDL_Color{255, 255, 255, rgb.a})) return;
  }
  // Reached by rotated text, or when the direct copy was refused; here the corners stay unrounded.
  ctx.mesh.clear();
  draw::addQuad(ctx.mesh, q, map);
  ctx.mesh.draw(ctx.renderer, tex);
}

}  // namespace eng::ui
