#pragma once
// Easing curves: maps a tween's progress t in [0, 1] to the eased fraction (which may leave [0, 1]
// for Back and Elastic). Closed forms of the standard curves.

#include <optional>
#include <string_view>

#include "engine/core/ComponentRegistry.h"

namespace eng::tween {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
};

// The curve of tweens that name none.
constexpr Ease kDefaultEase = Ease::OutQuad;
constexpr float kDefaultOvershoot = 1.70158f;
// Stands for the curve's own default parameter (Back: overshoot 1.70158; Elastic: amplitude 1).
constexpr float kCurveDefault = -1e30f;

// `overshoot` is the Back overshoot, or the Elastic amplitude (values below 1 count as 1).
// `period` is the Elastic period; 0 picks the usual one (0.3, or 0.45 for InOut).
float evaluate(Ease ease, float t, float overshoot = kCurveDefault, float period = 0);

std::string_view easeName(Ease ease);
std::optional<Ease> easeFromName(std::string_view name);

}  // namespace eng::tween

// Editor fields of type Ease read their value by name ("OutQuad").
FB_ENUM_NAMES(eng::tween::Ease, {eng::tween::Ease::Linear, "Linear"}, {eng::tween::Ease::InSine, "InSine"},
              {eng::tween::Ease::OutSine, "OutSine"}, {eng::tween::Ease::InOutSine, "InOutSine"},
              {eng::tween::Ease::InQuad, "InQuad"}, {eng::tween::Ease::OutQuad, "OutQuad"},
              {eng::tween::Ease::InOutQuad, "InOutQuad"}, {eng::tween::Ease::InCubic, "InCubic"},
              {eng::tween::Ease::OutCubic, "OutCubic"}, {eng::tween::Ease::InOutCubic, "InOutCubic"},
              {eng::tween::Ease::InQuart, "InQuart"}, {eng::tween::Ease::OutQuart, "OutQuart"},
              {eng::tween::Ease::InOutQuart, "InOutQuart"}, {eng::tween::Ease::InQuint, "InQuint"},
              {eng::tween::Ease::OutQuint, "OutQuint"}, {eng::tween::Ease::InOutQuint, "InOutQuint"},
              {eng::tween::Ease::InExpo, "InExpo"}, {eng::tween::Ease::OutExpo, "OutExpo"},
              {eng::tween::Ease::InOutExpo, "InOutExpo"}, {eng::tween::Ease::InCirc, "InCirc"},
              {eng::tween::Ease::OutCirc, "OutCirc"}, {eng::tween::Ease::InOutCirc, "InOutCirc"},
              {eng::tween::Ease::InElastic, "InElastic"}, {eng::tween::Ease::OutElastic, "OutElastic"},
              {eng::tween::Ease::InOutElastic, "InOutElastic"}, {eng::tween::Ease::InBack, "InBack"},
              {eng::tween::Ease::OutBack, "OutBack"}, {eng::tween::Ease::InOutBack, "InOutBack"},
              {eng::tween::Ease::InBounce, "InBounce"}, {eng::tween::Ease::OutBounce, "OutBounce"},
              {eng::tween::Ease::InOutBounce, "InOutBounce"});
