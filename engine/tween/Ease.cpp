/*
 * Turns linear progress from 0 to 1 into eased progress along the chosen curve. evaluate clamps
 * its input, works out the curve parameters once and picks a formula; the helpers compute in
 * double, and the result is narrowed to float at the end. Back and Elastic curves can leave the 0
 * to 1 range on the way.
 */
#include "engine/tween/Ease.h"

#include <cmath>

namespace eng::tween {

namespace {

constexpr double kPiD = 3.14159265358979323846;

double power(double t, int n) {
  double r = 1;
  for (int i = 0; i < n; ++i) r *= t;
  return r;
}
double inPow(double t, int n) { return power(t, n); }
// The in curve turned around: at t 0.5 with n 2 it gives 1 - 0.25 = 0.75.
double outPow(double t, int n) { return 1 - power(1 - t, n); }
double inOutPow(double t, int n) {
  // The factor 2^(n-1) makes the halves meet at 0.5: for n 3, 4 * 0.125 equals 1 - 1/2.
  return t < 0.5 ? power(2, n - 1) * power(t, n) : 1 - power(-2 * t + 2, n) / 2;
}

// Four parabolas of equal steepness, each shifted to its own low point. The offsets make them join
// at 1 and end there: at t 1 the last adds 0.015625 to 0.984375.
double outBounce(double t) {
  constexpr double n1 = 7.5625, d1 = 2.75;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5 / d1;
    return n1 * t * t + 0.75;
  }
  if (t < 2.5 / d1) {
    t -= 2.25 / d1;
    return n1 * t * t + 0.9375;
  }
  t -= 2.625 / d1;
  return n1 * t * t + 0.984375;
}

// Elastic with amplitude a (>= 1) and period p.
double elasticPhase(double a, double p) { return a <= 1 ? p / 4 : p / (2 * kPiD) * std::asin(1 / a); }
double inElastic(double t, double a, double p) {
  // The exact ends are returned directly, because the decaying wave still has a factor of 2^-10,
  // about 0.001, at its far end.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  double s = elasticPhase(a, p);
  return -(a * std::pow(2.0, 10 * (t - 1)) * std::sin((t - 1 - s) * 2 * kPiD / p));
}
double outElastic(double t, double a, double p) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // The phase makes a * sin(-s * 2 * pi / p) equal -1, so the curve starts at 0 whatever the
  // amplitude.
  double s = elasticPhase(a, p);
  return a * std::pow(2.0, -10 * t) * std::sin((t - s) * 2 * kPiD / p) + 1;
}
double inOutElastic(double t, double a, double p) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  double s = elasticPhase(a, p);
  // u runs from -1 to 1, and both halves give 0.5 at u 0.
  double u = 2 * t - 1;
  if (u < 0) return -0.5 * a * std::pow(2.0, 10 * u) * std::sin((u - s) * 2 * kPiD / p);
  return 0.5 * a * std::pow(2.0, -10 * u) * std::sin((u - s) * 2 * kPiD / p) + 1;
}

}  // namespace

float evaluate(Ease ease, float tf, float overshoot, float period) {
  double t = tf < 0 ? 0 : (tf > 1 ? 1 : tf);
  const bool given = overshoot != kCurveDefault;
  const double c1 = given ? overshoot : kDefaultOvershoot, c3 = c1 + 1, c2 = c1 * 1.525;
  // The overshoot argument doubles as the elastic amplitude, held at 1 or more because asin(1 / a)
  // needs it; 0.5 becomes 1.
  const double a = !given || overshoot < 1 ? 1 : overshoot;
  double r = t;
  switch (ease) {
    case Ease::Linear: r = t; break;
    case Ease::InSine: r = 1 - std::cos(t * kPiD / 2); break;
    case Ease::OutSine: r = std::sin(t * kPiD / 2); break;
    case Ease::InOutSine: r = -(std::cos(kPiD * t) - 1) / 2; break;
    case Ease::InQuad: r = inPow(t, 2); break;
    case Ease::OutQuad: r = outPow(t, 2); break;
    case Ease::InOutQuad: r = inOutPow(t, 2); break;
    case Ease::InCubic: r = inPow(t, 3); break;
    case Ease::OutCubic: r = outPow(t, 3); break;
    case Ease::InOutCubic: r = inOutPow(t, 3); break;
    case Ease::InQuart: r = inPow(t, 4); break;
    case Ease::OutQuart: r = outPow(t, 4); break;
    case Ease::InOutQuart: r = inOutPow(t, 4); break;
    case Ease::InQuint: r = inPow(t, 5); break;
    case Ease::OutQuint: r = outPow(t, 5); break;
    case Ease::InOutQuint: r = inOutPow(t, 5); break;
    // 2^-10 is not 0, so the start is set exactly.
    case Ease::InExpo: r = t <= 0 ? 0 : std::pow(2.0, 10 * t - 10); break;
    case Ease::OutExpo: r = t >= 1 ? 1 : 1 - std::pow(2.0, -10 * t); break;
    case Ease::InOutExpo:
      r = t <= 0 ? 0 : t >= 1 ? 1 : t < 0.5 ? std::pow(2.0, 20 * t - 10) / 2 : (2 - std::pow(2.0, -20 * t + 10)) / 2;
      break;
    case Ease::InCirc: r = 1 - std::sqrt(1 - t * t); break;
    case Ease::OutCirc: r = std::sqrt(1 - (t - 1) * (t - 1)); break;
    case Ease::InOutCirc:
      r = t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
      break;
    // A period of 0 or less selects the default, which also avoids dividing by zero.
    case Ease::InElastic: r = inElastic(t, a, period > 0 ? period : 0.3); break;
    case Ease::OutElastic: r = outElastic(t, a, period > 0 ? period : 0.3); break;
    case Ease::InOutElastic: r = inOutElastic(t, a, period > 0 ? period : 0.45); break;
    // c3 - c1 is 1, so the curve ends at 1 for any overshoot.
    case Ease::InBack: r = c3 * t * t * t - c1 * t * t; break;
    case Ease::OutBack: r = 1 + c3 * power(t - 1, 3) + c1 * power(t - 1, 2); break;
    case Ease::InOutBack:
      r = t < 0.5 ? (power(2 * t, 2) * ((c2 + 1) * 2 * t - c2)) / 2
                  : (power(2 * t - 2, 2) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
      break;
    case Ease::InBounce: r = 1 - outBounce(1 - t); break;
    case Ease::OutBounce: r = outBounce(t); break;
    // Each half is a full bounce at half size, the first one mirrored, meeting at 0.5.
    case Ease::InOutBounce: r = t < 0.5 ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2; break;
  }
  return static_cast<float>(r);
}

std::string_view easeName(Ease ease) { return enumName(ease); }
std::optional<Ease> easeFromName(std::string_view name) { return enumFromName<Ease>(name); }

}  // namespace eng::tween
