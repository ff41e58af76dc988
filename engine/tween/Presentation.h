#pragma once
// Tweens of the presentation components: colour and alpha of sprites, UI images and texts, canvas
// group alpha, slider values, camera size and UI anchored positions.
//
//   eng::tween::fade(glow, 1, 0.5f).loops(-1, eng::tween::LoopType::Yoyo);
//   eng::tween::color(flag, eng::Color::white(), 1);
//   eng::tween::orthoSize(camera, 4, 2).ease(eng::tween::Ease::InOutSine);
//   eng::tween::value(bed_slider, 100, 0.5f);

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace eng {
class SpriteRenderer;
class Camera;
}  // namespace eng
namespace eng::ui {
class Graphic;
class CanvasGroup;
class Slider;
class RectTransform;
}  // namespace eng::ui

namespace eng::tween {

Tween color(SpriteRenderer* sprite, Color to, float seconds);
Tween fade(SpriteRenderer* sprite, float alpha, float seconds);
// UI images and texts.
Tween color(ui::Graphic* graphic, Color to, float seconds);
Tween fade(ui::Graphic* graphic, float alpha, float seconds);
Tween fade(ui::CanvasGroup* group, float alpha, float seconds);
// Through the slider's own setter, so its value-changed listeners hear every step.
Tween value(ui::Slider* slider, float to, float seconds);
Tween orthoSize(Camera* camera, float size, float seconds);
Tween anchorPos(ui::RectTransform* rect, Vec2 to, float seconds);
Tween anchorPosX(ui::RectTransform* rect, float x, float seconds);
Tween anchorPosY(ui::RectTransform* rect, float y, float seconds);

}  // namespace eng::tween
