#include "engine/render/Raster.h"

#include <algorithm>
#include <cmath>

namespace eng::raster {

namespace {

using u32 = std::uint32_t;

// a + (b - a) * f / 256 on all four channels at once (f in 0..256).
inline u32 lerp(u32 a, u32 b, u32 f) {
  u32 g = 256 - f;
  u32 rb = ((((a & 0xFF00FFu) * g) + ((b & 0xFF00FFu) * f)) >> 8) & 0xFF00FFu;
  u32 ag = ((((a >> 8) & 0xFF00FFu) * g) + (((b >> 8) & 0xFF00FFu) * f)) & 0xFF00FF00u;
  return rb | ag;
}

// Bilinear sample of four taps with weights fx, fy in 0..255; taps with less alpha count less, so
// the colour of transparent texels does not bleed in.
inline u32 bilinear(u32 p00, u32 p10, u32 p01, u32 p11, u32 fx, u32 fy) {
  if ((p00 & p10 & p01 & p11) >= 0xFF000000u) return lerp(lerp(p00, p10, fx), lerp(p01, p11, fx), fy);
  if ((p00 | p10 | p01 | p11) < 0x01000000u) return 0;
  // Weights in 0..256 (their sum is 256 within rounding), so the sums fit in 32 bits.
  u32 w[4] = {((256 - fx) * (256 - fy) + 128) >> 8, (fx * (256 - fy) + 128) >> 8, ((256 - fx) * fy + 128) >> 8,
              (fx * fy + 128) >> 8};
  u32 p[4] = {p00, p10, p01, p11};
  u32 a = 0, r = 0, g = 0, b = 0;
  for (int i = 0; i < 4; ++i) {
    u32 wa = w[i] * (p[i] >> 24);
    a += wa;
    r += wa * ((p[i] >> 16) & 0xFF);
    g += wa * ((p[i] >> 8) & 0xFF);
    b += wa * (p[i] & 0xFF);
  }
  u32 alpha = std::min<u32>(255, (a + 128) >> 8);
  if (alpha == 0) return 0;
  float inv = 1.0f / static_cast<float>(a);
  auto ch = [inv](u32 c) { return std::min<u32>(255, static_cast<u32>(static_cast<float>(c) * inv + 0.5f)); };
  return (alpha << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

// The usual alpha blend of a straight-alpha source over the target pixel.
inline u32 blendOver(u32 dst, u32 src) {
  u32 sa = src >> 24;
  if (sa == 0xFF) return src;
  if (sa == 0) return dst;
  return lerp(dst, src | 0xFF000000u, sa + (sa >> 7));
}

inline u32 tint(u32 p, u32 tr, u32 tg, u32 tb, u32 ta) {
  u32 a = ((p >> 24) * ta) >> 8, r = (((p >> 16) & 0xFF) * tr) >> 8, g = (((p >> 8) & 0xFF) * tg) >> 8,
      b = ((p & 0xFF) * tb) >> 8;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

struct Sampler {
  Level lv;
  int bx0, bx1, by0, by1;  // texels of the region in this level (inclusive)

  // s, t: level texel coordinates in 16.16, already shifted by half a texel.
  inline u32 at(int s, int t) const {
    int x0 = s >> 16, y0 = t >> 16;
    u32 fx = static_cast<u32>(s >> 8) & 0xFF, fy = static_cast<u32>(t >> 8) & 0xFF;
    if (x0 < bx0) {
      x0 = bx0;
      fx = 0;
    } else if (x0 >= bx1) {
      x0 = bx1;
      fx = 0;
    }
    if (y0 < by0) {
      y0 = by0;
      fy = 0;
    } else if (y0 >= by1) {
      y0 = by1;
      fy = 0;
    }
    const u32* row0 = lv.pixels + static_cast<std::ptrdiff_t>(y0) * lv.pitch;
    const u32* row1 = fy ? row0 + lv.pitch : row0;
    int x1 = fx ? x0 + 1 : x0;
    return bilinear(row0[x0], row0[x1], row1[x0], row1[x1], fx, fy);
  }
};

// The interval of t where 0 <= a * t + b < limit, intersected into [lo, hi).
void clampInterval(double a, double b, double limit, double& lo, double& hi) {
  if (std::fabs(a) < 1e-12) {
    if (b < 0 || b >= limit) hi = lo - 1;
    return;
  }
  double t0 = -b / a, t1 = (limit - b) / a;
  if (a < 0) std::swap(t0, t1);
  lo = std::max(lo, t0);
  hi = std::min(hi, t1);
}

constexpr double kFixed = 65536.0;

inline int fixed(double v) { return static_cast<int>(std::lround(v * kFixed)); }

// One row of pixels, one sample each, from (s, t) stepping by (ds, dt).
template <bool kTinted, Mode kMode>
void spanOne(u32* out, int x0, int x1, const Sampler& sm, int s, int t, int ds, int dt, u32 tr, u32 tg, u32 tb, u32 ta) {
  for (int x = x0; x < x1; ++x, s += ds, t += dt) {
    u32 p = sm.at(s, t);
    if constexpr (kTinted) p = tint(p, tr, tg, tb, ta);
    if constexpr (kMode == Mode::Blend) out[x] = blendOver(out[x], p);
    else out[x] = p;
  }
}

}  // namespace

Target targetOf(SDL_Surface* surface) {
  Target t;
  if (!surface || surface->format->BytesPerPixel != 4) return t;
  t.pixels = static_cast<u32*>(surface->pixels);
  t.pitch = surface->pitch / 4;
  t.width = surface->w;
  t.height = surface->h;
  t.clip = {0, 0, surface->w, surface->h};
  return t;
}

Pyramid::~Pyramid() = default;

Level Pyramid::level(int n) const {
  Level base;
  if (!base_) return base;
  base.pixels = static_cast<const u32*>(base_->pixels);
  base.pitch = base_->pitch / 4;
  base.width = base_->w;
  base.height = base_->h;
  if (n <= 0) return base;
  while (static_cast<int>(levels_.size()) < n) {
    Level prev = levels_.empty() ? base
                                 : Level{levels_.back().data(), sizes_.back().first, sizes_.back().first,
                                         sizes_.back().second};
    if (prev.width == 1 && prev.height == 1) break;
    int w = std::max(1, (prev.width + 1) / 2), h = std::max(1, (prev.height + 1) / 2);
    std::vector<u32> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
      const u32* r0 = prev.pixels + static_cast<std::ptrdiff_t>(std::min(2 * y, prev.height - 1)) * prev.pitch;
      const u32* r1 = prev.pixels + static_cast<std::ptrdiff_t>(std::min(2 * y + 1, prev.height - 1)) * prev.pitch;
      for (int x = 0; x < w; ++x) {
        int xa = std::min(2 * x, prev.width - 1), xb = std::min(2 * x + 1, prev.width - 1);
        px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
            bilinear(r0[xa], r0[xb], r1[xa], r1[xb], 128, 128);
      }
    }
    levels_.push_back(std::move(px));
    sizes_.emplace_back(w, h);
  }
  if (levels_.empty()) return base;
  std::size_t i = std::min(static_cast<std::size_t>(n), levels_.size()) - 1;
  return Level{levels_[i].data(), sizes_[i].first, sizes_[i].first, sizes_[i].second};
}

std::size_t Pyramid::extraBytes() const {
  std::size_t n = 0;
  for (const auto& l : levels_) n += l.size() * 4;
  return n;
}

void drawQuad(const Target& target, const Pyramid& image, SDL_Rect region, const SDL_FPoint c[4], SDL_Color color,
              Mode mode, int samples) {
  if (!target.pixels || region.w <= 0 || region.h <= 0 || color.a == 0) return;
  samples = samples >= 2 ? 2 : 1;
  const double W = region.w, H = region.h;
  // Output pixels per texel along the image's x (rightwards) and y (downwards).
  double exx = (c[2].x - c[1].x) / W, exy = (c[2].y - c[1].y) / W;
  double eyx = (c[0].x - c[1].x) / H, eyy = (c[0].y - c[1].y) / H;
  double det = exx * eyy - eyx * exy;
  if (std::fabs(det) < 1e-12) return;
  // Texel (u, v) of a target point: u = au * x + bu * y + cu, likewise v.
  double au = eyy / det, bu = -eyx / det, cu = -(au * c[1].x + bu * c[1].y);
  double av = -exy / det, bv = exx / det, cv = -(av * c[1].x + bv * c[1].y);

  // The level: at most about one texel per sample step.
  double lx = std::hypot(exx, exy), ly = std::hypot(eyx, eyy);
  double tpp = std::max(1.0 / std::max(lx, 1e-9), 1.0 / std::max(ly, 1e-9)) / samples;
  int n = 0;
  while (n < 12 && tpp >= 2.0) {
    tpp /= 2;
    ++n;
  }
  Level lv = image.level(n);
  if (!lv.pixels) return;
  double scale = static_cast<double>(lv.width) / static_cast<double>(image.level(0).width);
  double scale_y = static_cast<double>(lv.height) / static_cast<double>(image.level(0).height);
  Sampler sm{lv, 0, 0, 0, 0};
  sm.bx0 = std::clamp(static_cast<int>(std::floor(region.x * scale)), 0, lv.width - 1);
  sm.bx1 = std::clamp(static_cast<int>(std::ceil((region.x + region.w) * scale)) - 1, sm.bx0, lv.width - 1);
  sm.by0 = std::clamp(static_cast<int>(std::floor(region.y * scale_y)), 0, lv.height - 1);
  sm.by1 = std::clamp(static_cast<int>(std::ceil((region.y + region.h) * scale_y)) - 1, sm.by0, lv.height - 1);
  // Level texel coordinates (shifted by half a texel) of a target point.
  double su_x = au * scale, su_y = bu * scale, su_c = (cu + region.x) * scale - 0.5;
  double sv_x = av * scale_y, sv_y = bv * scale_y, sv_c = (cv + region.y) * scale_y - 0.5;

  // Rows and columns that may be touched.
  float minx = std::min({c[0].x, c[1].x, c[2].x, c[0].x + c[2].x - c[1].x});
  float maxx = std::max({c[0].x, c[1].x, c[2].x, c[0].x + c[2].x - c[1].x});
  float miny = std::min({c[0].y, c[1].y, c[2].y, c[0].y + c[2].y - c[1].y});
  float maxy = std::max({c[0].y, c[1].y, c[2].y, c[0].y + c[2].y - c[1].y});
  const SDL_Rect& clip = target.clip;
  int cx0 = std::max({0, clip.x}), cx1 = std::min({target.width, clip.x + clip.w});
  int cy0 = std::max({0, clip.y}), cy1 = std::min({target.height, clip.y + clip.h});
  int y_begin = std::max(cy0, static_cast<int>(std::floor(miny)));
  int y_end = std::min(cy1, static_cast<int>(std::ceil(maxy)) + 1);
  if (static_cast<int>(std::floor(maxx)) < cx0 || static_cast<int>(std::ceil(minx)) > cx1) return;

  const u32 tr = color.r + 1u, tg = color.g + 1u, tb = color.b + 1u, ta = color.a + 1u;
  const bool tinted = (color.r & color.g & color.b & color.a) != 255;
  static constexpr double kOffsets1[1] = {0.5};
  static constexpr double kOffsets2[2] = {0.25, 0.75};
  const double* offs = samples == 1 ? kOffsets1 : kOffsets2;

  for (int y = y_begin; y < y_end; ++y) {
    // Pixels of this row with a sample inside.
    int x_lo = cx1, x_hi = cx0;
    for (int sy = 0; sy < samples; ++sy)
      for (int sx = 0; sx < samples; ++sx) {
        double ty = y + offs[sy];
        double lo = -1e9, hi = 1e9;
        clampInterval(au, bu * ty + cu, W, lo, hi);
        clampInterval(av, bv * ty + cv, H, lo, hi);
        if (hi <= lo) continue;
        int a = static_cast<int>(std::ceil(lo - offs[sx] - 1e-9)), b = static_cast<int>(std::ceil(hi - offs[sx] - 1e-9));
        x_lo = std::min(x_lo, std::max(a, cx0));
        x_hi = std::max(x_hi, std::min(b, cx1));
      }
    if (x_hi <= x_lo) continue;
    u32* out = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
    if (samples == 1) {
      double px = x_lo + 0.5, py = y + 0.5;
      int s = fixed(su_x * px + su_y * py + su_c), t = fixed(sv_x * px + sv_y * py + sv_c);
      int ds = fixed(su_x), dt = fixed(sv_x);
      if (mode == Mode::Blend) {
        if (tinted) spanOne<true, Mode::Blend>(out, x_lo, x_hi, sm, s, t, ds, dt, tr, tg, tb, ta);
        else spanOne<false, Mode::Blend>(out, x_lo, x_hi, sm, s, t, ds, dt, tr, tg, tb, ta);
      } else {
        if (tinted) spanOne<true, Mode::Replace>(out, x_lo, x_hi, sm, s, t, ds, dt, tr, tg, tb, ta);
        else spanOne<false, Mode::Replace>(out, x_lo, x_hi, sm, s, t, ds, dt, tr, tg, tb, ta);
      }
      continue;
    }
    // 2x2 samples per pixel, each stepping along the row; those outside the quad count as clear,
    // which smooths the edges.
    int ss[4], ts[4];
    double us[4], vs[4];
    for (int k = 0; k < 4; ++k) {
      double px = x_lo + offs[k & 1], py = y + offs[k >> 1];
      ss[k] = fixed(su_x * px + su_y * py + su_c);
      ts[k] = fixed(sv_x * px + sv_y * py + sv_c);
      us[k] = au * px + bu * py + cu;
      vs[k] = av * px + bv * py + cv;
    }
    const int ds = fixed(su_x), dt = fixed(sv_x);
    for (int x = x_lo; x < x_hi; ++x) {
      u32 a = 0, r = 0, g = 0, b = 0;
      for (int k = 0; k < 4; ++k) {
        bool inside = us[k] >= 0 && vs[k] >= 0 && us[k] < W && vs[k] < H;
        if (inside) {
          u32 p = sm.at(ss[k], ts[k]);
          u32 pa = p >> 24;
          a += pa;
          r += ((p >> 16) & 0xFF) * pa;
          g += ((p >> 8) & 0xFF) * pa;
          b += (p & 0xFF) * pa;
        }
        ss[k] += ds;
        ts[k] += dt;
        us[k] += au;
        vs[k] += av;
      }
      if (a == 0) {
        if (mode == Mode::Replace) out[x] = 0;
        continue;
      }
      u32 p = (((a + 2) / 4) << 24) | (((r + a / 2) / a) << 16) | (((g + a / 2) / a) << 8) | ((b + a / 2) / a);
      if (tinted) p = tint(p, tr, tg, tb, ta);
      out[x] = mode == Mode::Blend ? blendOver(out[x], p) : p;
    }
  }
}

}  // namespace eng::raster
