/*
 * Binds the general tweens to concrete components by wrapping each component's own getter and
 * setter in lambdas. A call checks its pointer, builds the pair and passes them to the overload of
 * the same name, or to cameraSize for orthoSize, which makes the driver. The component itself is
 * handed on as owner, and the lambdas hold it as a raw pointer, so that ownership is what stops
 * them from running after it is destroyed.
 */
#include "engine/tween/Presentation.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace eng::tween {

namespace {
// The empty Tween it returns accepts further chained calls without effect.
Tween missing(const char* kind) {
  log::warning(std::string("Tween: ") + kind + " was asked for a missing component; nothing changes");
  return Tween();
}
}  // namespace

Tween color(SpriteRenderer* s, Color to, float seconds) {
  if (!s) return missing("color");
  // Five arguments pick the accessor overload, so this doesn't call itself.
  return color(s, [s] { return s->color(); }, [s](Color c) { s->setColor(c); }, to, seconds);
}
Tween fade(SpriteRenderer* s, float alpha, float seconds) {
  if (!s) return missing("fade");
  // ColorGetter and ColorSetter name the overload that changes alpha alone and leaves the tint.
  return fade(s, ColorGetter([s] { return s->color(); }), ColorSetter([s](Color c) { s->setColor(c); }), alpha, seconds);
}
Tween color(ui::Graphic* g, Color to, float seconds) {
  if (!g) return missing("color");
  return color(g, [g] { return g->color(); }, [g](Color c) { g->setColor(c); }, to, seconds);
}
Tween fade(ui::Graphic* g, float alpha, float seconds) {
  if (!g) return missing("fade");
  return fade(g, ColorGetter([g] { return g->color(); }), ColorSetter([g](Color c) { g->setColor(c); }), alpha, seconds);
}
Tween fade(ui::CanvasGroup* g, float alpha, float seconds) {
  if (!g) return missing("fade");
  // The group exposes alpha as a float, so the float overload of fade is named here.
  return fade(g, std::function<float()>([g] { return g->alpha(); }), std::function<void(float)>([g](float a) { g->setAlpha(a); }),
              alpha, seconds);
}
Tween value(ui::Slider* s, float to, float seconds) {
  if (!s) return missing("value");
  return value(s, std::function<float()>([s] { return s->value(); }), std::function<void(float)>([s](float v) { s->setValue(v); }),
               to, seconds);
}
Tween orthoSize(Camera* c, float size, float seconds) {
  if (!c) return missing("orthoSize");
  // The end size is absolute unless relative() is called before the tween starts.
  return cameraSize(c, [c] { return c->orthographicSize(); }, [c](float v) { c->setOrthographicSize(v); }, size, seconds);
}
Tween anchorPos(ui::RectTransform* r, Vec2 to, float seconds) {
  if (!r) return missing("anchorPos");
  return anchorPos(r, [r] { return r->anchoredPosition(); }, [r](Vec2 v) { r->setAnchoredPosition(v); }, to, seconds);
}
Tween anchorPosX(ui::RectTransform* r, float x, float seconds) {
  if (!r) return missing("anchorPosX");
  // The getter serves twice: for the start value and, at each write, for the y to keep.
  return anchorPosX(r, [r] { return r->anchoredPosition(); }, [r](Vec2 v) { r->setAnchoredPosition(v); }, x, seconds);
}
Tween anchorPosY(ui::RectTransform* r, float y, float seconds) {
  if (!r) return missing("anchorPosY");
  return anchorPosY(r, [r] { return r->anchoredPosition(); }, [r](Vec2 v) { r->setAnchoredPosition(v); }, y, seconds);
}

}  // namespace eng::tween
