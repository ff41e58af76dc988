/*
 * Placement data flows one way through these types: Euler angles in degrees become a Quat, and
 * Affine::trs merges it with a position and a scale into a matrix that maps points. For both Quat
 * and Affine, a * b applies b first, so a parent stands on the left. Quat operations assume unit
 * length and do not renormalise. Degenerate input yields a fixed value instead of a division by
 * zero in normalized (zero vector) and in Affine::inverse (identity).
 */
#pragma once
// Small value types of the 2D world: vectors, colours, rectangles, quaternions and affine matrices.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
  constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
  constexpr Vec2 xy() const { return {x, y}; }
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec3 scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr float dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr Vec3 cross(Vec3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  float length() const { return std::sqrt(dot(*this)); }
  Vec3 normalized() const {
    float l = length();
    return l > 1e-12f ? *this / l : Vec3{};
  }
};

inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
inline float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
// t is not clamped: lerp(0, 10, 1.5) gives 15.
constexpr float lerp(float a, float b, float t) { return a + (b - a) * t; }
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
// The tolerance is absolute. From 1024 upward neighbouring floats lie more than 1e-4 apart, so
// there the default accepts only equal values.
inline bool nearlyEqual(float a, float b, float eps = 1e-4f) { return std::fabs(a - b) <= eps; }
// Moves `current` towards `target` by at most `max_delta`.
inline float moveTowards(float current, float target, float max_delta) {
  // Returning the target itself avoids overshoot: from 0 to 10 in steps of 3 the results are 3, 6,
  // 9 and then exactly 10.
  if (std::fabs(target - current) <= max_delta) return target;
  return current + (target > current ? max_delta : -max_delta);
}
// The angle in (-180, 180] that turns `from` into `to` the short way.
inline float deltaAngle(float from, float to) {
  // fmod keeps the sign of its first argument and stays within 360, so one correction is enough.
  // From 350 to 10 it gives -340, which becomes 20.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

// The default, opaque white, is the neutral value of operator*, so tinting with it changes
// nothing.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // Red is the top byte and alpha the lowest, so an opaque colour must end in FF: 0xFF0000FF is
  // opaque red, while 0xFF0000 reads as red 0, green 1, blue 0, alpha 0.
  static Color fromHex(std::uint32_t rgba) {
    return {((rgba >> 24) & 0xFF) / 255.0f, ((rgba >> 16) & 0xFF) / 255.0f, ((rgba >> 8) & 0xFF) / 255.0f,
            (rgba & 0xFF) / 255.0f};
  }
  constexpr bool operator==(const Color&) const = default;
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
};
constexpr Color lerp(Color a, Color b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the lower-left corner
  // All four edges count as inside, so a point on an edge shared by two rectangles is in both. A
  // negative width or height contains nothing.
  constexpr bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
  constexpr bool operator==(const Rect&) const = default;
};

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static Quat axisAngle(Vec3 axis, float degrees) {
    // A quaternion stores half the angle: 90 degrees about z gives z and w of about 0.7071.
    float h = degrees * kDeg2Rad * 0.5f, s = std::sin(h);
    Vec3 n = axis.normalized();
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
  }
  // Euler angles in degrees, applied z first, then x, then y.
  static Quat fromEuler(Vec3 e) {
    return axisAngle({0, 1, 0}, e.y) * axisAngle({1, 0, 0}, e.x) * axisAngle({0, 0, 1}, e.z);
  }
  Vec3 toEuler() const;
  constexpr Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // The conjugate, which equals the inverse only at unit length.
  constexpr Quat inverse() const { return {-x, -y, -z, w}; }
  Vec3 rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    // Expands q * v * inverse(q) into two cross products. For 90 degrees about z and v = (1, 0,
    // 0), t is (0, 1.414, 0), t * w adds (0, 1, 0) and the last term adds (-1, 0, 0), giving (0,
    // 1, 0).
    Vec3 t = u.cross(v) * 2.0f;
    return v + t * w + u.cross(t);
  }
};

inline Vec3 Quat::toEuler() const {
  // Inverse of fromEuler (order z, x, y).
  float sinx = 2.0f * (w * x - y * z);
  // Rounding can push the value slightly past 1, where asin returns NaN.
  sinx = std::clamp(sinx, -1.0f, 1.0f);
  float ex = std::asin(sinx);
  float ey, ez;
  // With x near 90 or -90 degrees, y and z turn about the same axis and can't be told apart. The
  // other branch sets z to 0 and lets y carry both: (90, 30, 10) comes back as about (90, 20, 0),
  // the same rotation.
  if (std::fabs(sinx) < 0.9999f) {
    ey = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    ez = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
  } else {
    ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    ez = 0;
  }
  // Maps to [0, 360), so -90 becomes 270. Values within 0.0005 of a full turn snap to 0, so that
  // noise just below zero doesn't read as almost 360.
  auto wrap = [](float deg) {
    deg = std::fmod(deg, 360.0f);
    if (deg < 0) deg += 360.0f;
    if (deg >= 359.9995f) deg = 0;
    return deg;
  };
  return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
}

// Affine transform: a 3x3 linear part (column vectors) and a translation.
struct Affine {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // m[row][col]
  Vec3 t{};
  static Affine trs(Vec3 pos, Quat rot, Vec3 scale) {
    Affine a;
    // Each column is the image of one scaled axis, so a point is scaled, then rotated, then moved.
    // With scale 2, no rotation and position (5, 0, 0), the point (1, 0, 0) lands on (7, 0, 0).
    Vec3 cx = rot.rotate({scale.x, 0, 0}), cy = rot.rotate({0, scale.y, 0}), cz = rot.rotate({0, 0, scale.z});
    a.m[0][0] = cx.x; a.m[1][0] = cx.y; a.m[2][0] = cx.z;
    a.m[0][1] = cy.x; a.m[1][1] = cy.y; a.m[2][1] = cy.z;
    a.m[0][2] = cz.x; a.m[1][2] = cz.y; a.m[2][2] = cz.z;
    a.t = pos;
    return a;
  }
  // Leaves out the translation, as directions and offsets need.
  Vec3 applyVector(Vec3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  Vec3 apply(Vec3 p) const { return applyVector(p) + t; }
  Affine operator*(const Affine& o) const {
    Affine r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    // The right operand's origin is an ordinary point to the left one, so it takes the full
    // transform, translation included.
    r.t = apply(o.t);
    return r;
  }
  float determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  }
  Affine inverse() const {
    Affine r;
    float det = determinant();
    // The determinant is the product of the scales, so tiny scales count as degenerate too: 1e-7
    // on each axis gives 1e-21.
    if (std::fabs(det) < 1e-20f) return r;  // degenerate (a zero scale): identity keeps callers sane
    float inv = 1.0f / det;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inv;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * inv;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inv;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    // Needs r.m complete, since undoing q = M * p + t gives p = inverse(M) * q - inverse(M) * t.
    // With scale 2 and t = (4, 0, 0) the result is (-2, 0, 0).
    r.t = -r.applyVector(t);
    return r;
  }
};

}  // namespace eng
