#include "engine/render/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// lerp(lerp(p00, p10, fx), lerp(p01, p11, fx), fy), all four channels of both rows at once where
// the processor has 128-bit integer lanes (the same results, bit for bit).
[[gnu::always_inline]] inline u32 lerp2d(u32 p00, u32 p10, u32 p01, u32 p11, u32 fx, u32 fy) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Lanes of 16 bits: the upper row's pixel in the low half, the lower row's in the high half.
  __m128i left = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p00)),
                                                      _mm_cvtsi32_si128(static_cast<int>(p01))),
                                   zero);
  __m128i right = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p10)),
                                                       _mm_cvtsi32_si128(static_cast<int>(p11))),
                                    zero);
  // Products stay below 2^16: 255 * 256 at most.
  __m128i across = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(static_cast<short>(256 - fx))),
                                                _mm_mullo_epi16(right, _mm_set1_epi16(static_cast<short>(fx)))),
                                  8);
  __m128i weights = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fy)), _mm_set1_epi16(static_cast<short>(fy)));
  __m128i w = _mm_mullo_epi16(across, weights);
  __m128i down = _mm_srli_epi16(_mm_add_epi16(w, _mm_srli_si128(w, 8)), 8);
  return static_cast<u32>(_mm_cvtsi128_si32(_mm_packus_epi16(down, zero)));
#else
  return lerp(lerp(p00, p10, fx), lerp(p01, p11, fx), fy);
#endif
}

u32 bilinearMixed(u32 p00, u32 p10, u32 p01, u32 p11, u32 fx, u32 fy);
[[gnu::always_inline]] inline u32 bilinear(u32 p00, u32 p10, u32 p01, u32 p11, u32 fx, u32 fy) {
  if ((p00 & p10 & p01 & p11) >= 0xFF000000u) return lerp2d(p00, p10, p01, p11, fx, fy);
  if ((p00 | p10 | p01 | p11) < 0x01000000u) return 0;
  return bilinearMixed(p00, p10, p01, p11, fx, fy);
}

// The same when some taps are partly transparent: each counts by its alpha.
[[gnu::noinline]] u32 bilinearMixed(u32 p00, u32 p10, u32 p01, u32 p11, u32 fx, u32 fy) {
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

// Puts the bilinear sample of four taps into a target pixel: opaque samples go in as they are (when
// not tinted), clear ones leave a blended pixel alone.
template <bool kTinted, Mode kMode>
[[gnu::always_inline]] inline void put(u32& o, u32 p00, u32 p10, u32 p01, u32 p11, u32 fx, u32 fy, u32 tr, u32 tg,
                                       u32 tb, u32 ta) {
  u32 p;
  if ((p00 & p10 & p01 & p11) >= 0xFF000000u) {
    p = lerp2d(p00, p10, p01, p11, fx, fy);
    if constexpr (!kTinted) {
      o = p;
      return;
    }
  } else if ((p00 | p10 | p01 | p11) < 0x01000000u) {
    if constexpr (kMode == Mode::Replace) o = 0;
    return;
  } else {
    p = bilinearMixed(p00, p10, p01, p11, fx, fy);
  }
  if constexpr (kTinted) p = tint(p, tr, tg, tb, ta);
  if constexpr (kMode == Mode::Blend) o = blendOver(o, p);
  else o = p;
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

// One row of pixels along a row of the image (t the same for all), one sample each.
template <bool kTinted, Mode kMode>
void spanLevel(u32* out, int x0, int x1, const Sampler& sm, int s, int t, int ds, u32 tr, u32 tg, u32 tb, u32 ta) {
  int y0 = t >> 16;
  u32 fy = static_cast<u32>(t >> 8) & 0xFF;
  if (y0 < sm.by0) {
    y0 = sm.by0;
    fy = 0;
  } else if (y0 >= sm.by1) {
    y0 = sm.by1;
    fy = 0;
  }
  const u32* row0 = sm.lv.pixels + static_cast<std::ptrdiff_t>(y0) * sm.lv.pitch;
  const u32* row1 = fy ? row0 + sm.lv.pitch : row0;
  for (int x = x0; x < x1; ++x, s += ds) {
    int c0 = s >> 16;
    u32 fx = static_cast<u32>(s >> 8) & 0xFF;
    if (c0 < sm.bx0) {
      c0 = sm.bx0;
      fx = 0;
    } else if (c0 >= sm.bx1) {
      c0 = sm.bx1;
      fx = 0;
    }
    int c1 = fx ? c0 + 1 : c0;
    u32 p = bilinear(row0[c0], row0[c1], row1[c0], row1[c1], fx, fy);
    if constexpr (kTinted) p = tint(p, tr, tg, tb, ta);
    if constexpr (kMode == Mode::Blend) out[x] = blendOver(out[x], p);
    else out[x] = p;
  }
}

// Pixels of a row where every tap lies inside the region: no clamping. Taps with no weight are read
// too (they are inside), which gives the same result.
template <bool kTinted, Mode kMode>
void spanInside(u32* out, int x0, int x1, const Level& lv, int s, int t, int ds, int dt, u32 tr, u32 tg, u32 tb,
                u32 ta) {
  const std::ptrdiff_t pitch = lv.pitch;
  for (int x = x0; x < x1; ++x, s += ds, t += dt) {
    const u32* p = lv.pixels + static_cast<std::ptrdiff_t>(t >> 16) * pitch + (s >> 16);
    put<kTinted, kMode>(out[x], p[0], p[1], p[pitch], p[pitch + 1], static_cast<u32>(s >> 8) & 0xFF,
                        static_cast<u32>(t >> 8) & 0xFF, tr, tg, tb, ta);
  }
}

// The same along a row of the image (t the same for every pixel): the rows and their weights are
// fixed, and with no weight on the lower row only the upper one is read.
template <bool kTinted, Mode kMode>
void spanInsideLevel(u32* out, int x0, int x1, const Level& lv, int s, int t, int ds, u32 tr, u32 tg, u32 tb, u32 ta) {
  const u32* row0 = lv.pixels + static_cast<std::ptrdiff_t>(t >> 16) * lv.pitch;
  const u32 fy = static_cast<u32>(t >> 8) & 0xFF;
  const u32* row1 = fy ? row0 + lv.pitch : row0;
  for (int x = x0; x < x1; ++x, s += ds) {
    const int c = s >> 16;
    put<kTinted, kMode>(out[x], row0[c], row0[c + 1], row1[c], row1[c + 1], static_cast<u32>(s >> 8) & 0xFF, fy, tr,
                        tg, tb, ta);
  }
}

// Narrows [from, to) to the pixels x where v + (x - start) * dv (16.16) has its whole part within
// [lo, hi - 1]: both taps of the sample inside lo..hi.
void insideSteps(int v, int dv, int lo, int hi, int& from, int& to, int start) {
  const std::int64_t a = static_cast<std::int64_t>(lo) << 16, b = static_cast<std::int64_t>(hi) << 16;  // [a, b)
  const std::int64_t v0 = v;
  auto floorDiv = [](std::int64_t n, std::int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); };
  if (dv == 0) {
    if (v0 < a || v0 >= b) to = from;
    return;
  }
  std::int64_t first, last;  // steps k with a <= v0 + k * dv < b
  if (dv > 0) {
    first = -floorDiv(v0 - a, dv);               // ceil((a - v0) / dv)
    last = floorDiv(b - 1 - v0, dv);
  } else {
    first = -floorDiv(b - 1 - v0, -dv);          // ceil((v0 - (b - 1)) / -dv)
    last = floorDiv(v0 - a, -dv);
  }
  std::int64_t f = std::max<std::int64_t>(from, start + first), l = std::min<std::int64_t>(to, start + last + 1);
  if (l <= f) {
    to = from;
    return;
  }
  from = static_cast<int>(f);
  to = static_cast<int>(l);
}

// Narrows the pixels [from, to) of a row to those whose samples may touch a texel that is not clear;
// false when none may. The level texel coordinates (shifted by half a texel) of pixel x are
// s = as * (x + 0.5) + bs and t = at * (x + 0.5) + bt.
bool contentOfRow(const Sampler& sm, double as, double bs, double at, double bt, int& from, int& to) {
  // A sample reads the texels floor(t) and the one after (clamped to the region); a little slack
  // covers the rounding of the stepping.
  constexpr double kSlack = 0.05;
  double ta = at * (from + 0.5) + bt, tb = at * (to - 0.5) + bt;
  int r0 = std::clamp(static_cast<int>(std::floor(std::min(ta, tb) - kSlack)), sm.by0, sm.by1);
  int r1 = std::clamp(static_cast<int>(std::floor(std::max(ta, tb) + kSlack)) + 1, sm.by0, sm.by1);
  int l = sm.bx1 + 1, h = sm.bx0 - 1;
  for (int r = r0; r <= r1; ++r) {
    l = std::min(l, sm.lv.first[r]);
    h = std::max(h, sm.lv.last[r]);
  }
  l = std::max(l, sm.bx0);
  h = std::min(h, sm.bx1);
  if (l > h) return false;
  // Texels l..h are read when s is within (l - 1, h + 1); a sample before the region's first
  // texel reads that texel, and likewise after the last.
  double lo_s = l == sm.bx0 ? -1e9 : l - 1 - kSlack, hi_s = h == sm.bx1 ? 1e9 : h + 1 + kSlack;
  double lo = -1e18, hi = 1e18;
  clampInterval(as, bs - lo_s, hi_s - lo_s, lo, hi);
  if (hi <= lo) return false;
  auto pixelFrom = [](double p) { return p < -1e8 ? INT32_MIN / 2 : p > 1e8 ? INT32_MAX / 2 : static_cast<int>(std::ceil(p - 0.5)); };
  from = std::max(from, pixelFrom(lo));
  to = std::min(to, pixelFrom(hi) + 1);
  return from < to;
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

namespace {
// The spans of the rows that are not clear.
void findSpans(const u32* px, int pitch, int w, int h, std::vector<std::int32_t>& first, std::vector<std::int32_t>& last) {
  first.assign(static_cast<std::size_t>(h), 0);
  last.assign(static_cast<std::size_t>(h), -1);
  for (int y = 0; y < h; ++y) {
    const u32* row = px + static_cast<std::ptrdiff_t>(y) * pitch;
    int l = 0, r = w - 1;
    while (l < w && (row[l] >> 24) == 0) ++l;
    if (l == w) continue;
    while ((row[r] >> 24) == 0) --r;
    first[static_cast<std::size_t>(y)] = l;
    last[static_cast<std::size_t>(y)] = r;
  }
}
}  // namespace

Level Pyramid::level(int n) const {
  Level out;
  if (!base_ || !base_->pixels) return out;
  const u32* base_px = static_cast<const u32*>(base_->pixels);
  const int base_pitch = base_->pitch / 4;
  if (levels_.empty()) {
    Made l0;
    l0.width = base_->w;
    l0.height = base_->h;
    if (!opaque_) findSpans(base_px, base_pitch, l0.width, l0.height, l0.first, l0.last);
    levels_.push_back(std::move(l0));
  }
  n = std::max(0, n);
  while (static_cast<int>(levels_.size()) <= n) {
    const Made& prev = levels_.back();
    if (prev.width == 1 && prev.height == 1) break;
    const u32* pp = prev.pixels.empty() ? base_px : prev.pixels.data();
    const int ppitch = prev.pixels.empty() ? base_pitch : prev.width;
    Made m;
    m.width = std::max(1, (prev.width + 1) / 2);
    m.height = std::max(1, (prev.height + 1) / 2);
    m.pixels.resize(static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height));
    for (int y = 0; y < m.height; ++y) {
      const u32* r0 = pp + static_cast<std::ptrdiff_t>(std::min(2 * y, prev.height - 1)) * ppitch;
      const u32* r1 = pp + static_cast<std::ptrdiff_t>(std::min(2 * y + 1, prev.height - 1)) * ppitch;
      for (int x = 0; x < m.width; ++x) {
        int xa = std::min(2 * x, prev.width - 1), xb = std::min(2 * x + 1, prev.width - 1);
        m.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m.width) + static_cast<std::size_t>(x)] =
            bilinear(r0[xa], r0[xb], r1[xa], r1[xb], 128, 128);
      }
    }
    if (!opaque_) findSpans(m.pixels.data(), m.width, m.width, m.height, m.first, m.last);
    levels_.push_back(std::move(m));
  }
  const Made& m = levels_[std::min(static_cast<std::size_t>(n), levels_.size() - 1)];
  out.pixels = m.pixels.empty() ? base_px : m.pixels.data();
  out.pitch = m.pixels.empty() ? base_pitch : m.width;
  out.width = m.width;
  out.height = m.height;
  if (!m.first.empty()) {
    out.first = m.first.data();
    out.last = m.last.data();
  }
  return out;
}

std::size_t Pyramid::extraBytes() const {
  std::size_t n = 0;
  for (const auto& l : levels_) n += l.pixels.size() * 4 + l.first.size() * 8;
  return n;
}

bool planQuad(const Target& target, const Pyramid& image, SDL_Rect region, const SDL_FPoint c[4], SDL_Color color,
              Mode mode, int samples, QuadPlan& plan) {
  plan = QuadPlan{};
  if (!target.pixels || region.w <= 0 || region.h <= 0 || color.a == 0) return false;
  samples = samples >= 2 ? 2 : 1;
  const double W = region.w, H = region.h;
  // Output pixels per texel along the image's x (rightwards) and y (downwards).
  double exx = (c[2].x - c[1].x) / W, exy = (c[2].y - c[1].y) / W;
  double eyx = (c[0].x - c[1].x) / H, eyy = (c[0].y - c[1].y) / H;
  double det = exx * eyy - eyx * exy;
  if (std::fabs(det) < 1e-12) return false;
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
  if (!lv.pixels) return false;
  double scale = static_cast<double>(lv.width) / static_cast<double>(image.level(0).width);
  double scale_y = static_cast<double>(lv.height) / static_cast<double>(image.level(0).height);
  plan.lv = lv;
  plan.bx0 = std::clamp(static_cast<int>(std::floor(region.x * scale)), 0, lv.width - 1);
  plan.bx1 = std::clamp(static_cast<int>(std::ceil((region.x + region.w) * scale)) - 1, plan.bx0, lv.width - 1);
  plan.by0 = std::clamp(static_cast<int>(std::floor(region.y * scale_y)), 0, lv.height - 1);
  plan.by1 = std::clamp(static_cast<int>(std::ceil((region.y + region.h) * scale_y)) - 1, plan.by0, lv.height - 1);
  plan.w = W;
  plan.h = H;
  plan.au = au;
  plan.bu = bu;
  plan.cu = cu;
  plan.av = av;
  plan.bv = bv;
  plan.cv = cv;
  // Level texel coordinates (shifted by half a texel) of a target point.
  plan.su_x = au * scale;
  plan.su_y = bu * scale;
  plan.su_c = (cu + region.x) * scale - 0.5;
  plan.sv_x = av * scale_y;
  plan.sv_y = bv * scale_y;
  plan.sv_c = (cv + region.y) * scale_y - 0.5;

  // Rows and columns that may be touched.
  float minx = std::min({c[0].x, c[1].x, c[2].x, c[0].x + c[2].x - c[1].x});
  float maxx = std::max({c[0].x, c[1].x, c[2].x, c[0].x + c[2].x - c[1].x});
  float miny = std::min({c[0].y, c[1].y, c[2].y, c[0].y + c[2].y - c[1].y});
  float maxy = std::max({c[0].y, c[1].y, c[2].y, c[0].y + c[2].y - c[1].y});
  const SDL_Rect& clip = target.clip;
  plan.cx0 = std::max({0, clip.x});
  plan.cx1 = std::min({target.width, clip.x + clip.w});
  int cy0 = std::max({0, clip.y}), cy1 = std::min({target.height, clip.y + clip.h});
  plan.y_begin = std::max(cy0, static_cast<int>(std::floor(miny)));
  plan.y_end = std::min(cy1, static_cast<int>(std::ceil(maxy)) + 1);
  if (static_cast<int>(std::floor(maxx)) < plan.cx0 || static_cast<int>(std::ceil(minx)) > plan.cx1)
    plan.y_end = plan.y_begin;
  plan.color = color;
  plan.mode = mode;
  plan.samples = samples;
  return plan.y_begin < plan.y_end;
}

void drawQuadRows(const Target& target, const QuadPlan& plan, int rows_from, int rows_to) {
  const int y_begin = std::max(plan.y_begin, rows_from), y_end = std::min(plan.y_end, rows_to);
  if (y_begin >= y_end || !target.pixels) return;
  const Level& lv = plan.lv;
  const Sampler sm{lv, plan.bx0, plan.bx1, plan.by0, plan.by1};
  const double W = plan.w, H = plan.h;
  const double au = plan.au, bu = plan.bu, cu = plan.cu, av = plan.av, bv = plan.bv, cv = plan.cv;
  const double su_x = plan.su_x, su_y = plan.su_y, su_c = plan.su_c;
  const double sv_x = plan.sv_x, sv_y = plan.sv_y, sv_c = plan.sv_c;
  const int cx0 = plan.cx0, cx1 = plan.cx1, samples = plan.samples;
  const Mode mode = plan.mode;
  const SDL_Color color = plan.color;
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
      int from = x_lo, to = x_hi;
      if (lv.first && !contentOfRow(sm, su_x, su_y * py + su_c, sv_x, sv_y * py + sv_c, from, to)) continue;
      s += (from - x_lo) * ds;
      t += (from - x_lo) * dt;
      // Where every tap of a sample is inside the region no clamping is needed.
      int in_from = from, in_to = to;
      insideSteps(s, ds, sm.bx0, sm.bx1, in_from, in_to, from);
      insideSteps(t, dt, sm.by0, sm.by1, in_from, in_to, from);
      if (in_to - in_from >= 4) {
        auto span = [&](int a, int b, int& ss, int& tt) {
          if (a >= b) return;
          if (dt == 0) {
            if (mode == Mode::Blend) {
              if (tinted) spanLevel<true, Mode::Blend>(out, a, b, sm, ss, tt, ds, tr, tg, tb, ta);
              else spanLevel<false, Mode::Blend>(out, a, b, sm, ss, tt, ds, tr, tg, tb, ta);
            } else {
              if (tinted) spanLevel<true, Mode::Replace>(out, a, b, sm, ss, tt, ds, tr, tg, tb, ta);
              else spanLevel<false, Mode::Replace>(out, a, b, sm, ss, tt, ds, tr, tg, tb, ta);
            }
          } else if (mode == Mode::Blend) {
            if (tinted) spanOne<true, Mode::Blend>(out, a, b, sm, ss, tt, ds, dt, tr, tg, tb, ta);
            else spanOne<false, Mode::Blend>(out, a, b, sm, ss, tt, ds, dt, tr, tg, tb, ta);
          } else {
            if (tinted) spanOne<true, Mode::Replace>(out, a, b, sm, ss, tt, ds, dt, tr, tg, tb, ta);
            else spanOne<false, Mode::Replace>(out, a, b, sm, ss, tt, ds, dt, tr, tg, tb, ta);
          }
          ss += (b - a) * ds;
          tt += (b - a) * dt;
        };
        span(from, in_from, s, t);
        if (dt == 0) {
          if (mode == Mode::Blend) {
            if (tinted) spanInsideLevel<true, Mode::Blend>(out, in_from, in_to, sm.lv, s, t, ds, tr, tg, tb, ta);
            else spanInsideLevel<false, Mode::Blend>(out, in_from, in_to, sm.lv, s, t, ds, tr, tg, tb, ta);
          } else {
            if (tinted) spanInsideLevel<true, Mode::Replace>(out, in_from, in_to, sm.lv, s, t, ds, tr, tg, tb, ta);
            else spanInsideLevel<false, Mode::Replace>(out, in_from, in_to, sm.lv, s, t, ds, tr, tg, tb, ta);
          }
        } else if (mode == Mode::Blend) {
          if (tinted) spanInside<true, Mode::Blend>(out, in_from, in_to, sm.lv, s, t, ds, dt, tr, tg, tb, ta);
          else spanInside<false, Mode::Blend>(out, in_from, in_to, sm.lv, s, t, ds, dt, tr, tg, tb, ta);
        } else {
          if (tinted) spanInside<true, Mode::Replace>(out, in_from, in_to, sm.lv, s, t, ds, dt, tr, tg, tb, ta);
          else spanInside<false, Mode::Replace>(out, in_from, in_to, sm.lv, s, t, ds, dt, tr, tg, tb, ta);
        }
        s += (in_to - in_from) * ds;
        t += (in_to - in_from) * dt;
        span(in_to, to, s, t);
        continue;
      }
      if (dt == 0) {
        if (mode == Mode::Blend) {
          if (tinted) spanLevel<true, Mode::Blend>(out, from, to, sm, s, t, ds, tr, tg, tb, ta);
          else spanLevel<false, Mode::Blend>(out, from, to, sm, s, t, ds, tr, tg, tb, ta);
        } else {
          if (tinted) spanLevel<true, Mode::Replace>(out, from, to, sm, s, t, ds, tr, tg, tb, ta);
          else spanLevel<false, Mode::Replace>(out, from, to, sm, s, t, ds, tr, tg, tb, ta);
        }
        continue;
      }
      if (mode == Mode::Blend) {
        if (tinted) spanOne<true, Mode::Blend>(out, from, to, sm, s, t, ds, dt, tr, tg, tb, ta);
        else spanOne<false, Mode::Blend>(out, from, to, sm, s, t, ds, dt, tr, tg, tb, ta);
      } else {
        if (tinted) spanOne<true, Mode::Replace>(out, from, to, sm, s, t, ds, dt, tr, tg, tb, ta);
        else spanOne<false, Mode::Replace>(out, from, to, sm, s, t, ds, dt, tr, tg, tb, ta);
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

void drawQuad(const Target& target, const Pyramid& image, SDL_Rect region, const SDL_FPoint c[4], SDL_Color color,
              Mode mode, int samples) {
  QuadPlan plan;
  if (planQuad(target, image, region, c, color, mode, samples, plan)) drawQuadRows(target, plan, plan.y_begin, plan.y_end);
}

namespace {
// d = lerp(d, s, f) over n opaque pixels (f in 0..256), bit for bit as lerp() does it.
void fadeRun(u32* d, const u32* s, int n, u32 f) {
  int k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wf = _mm_set1_epi16(static_cast<short>(f)), wg = _mm_set1_epi16(static_cast<short>(256 - f));
  for (; k + 4 <= n; k += 4) {
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
    __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), wg),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), wf)),
                                8);
    __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), wg),
                                              _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), wf)),
                                8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; k < n; ++k) d[k] = lerp(d[k], s[k], f);
}
}  // namespace

Stamp::Stamp(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u) {}

Target Stamp::target() {
  Target t;
  t.pixels = pixels_.data();
  t.pitch = width_;
  t.width = width_;
  t.height = height_;
  t.clip = {0, 0, width_, height_};
  return t;
}

void Stamp::seal() {
  runs_.clear();
  row_runs_.assign(static_cast<std::size_t>(height_) + 1, 0);
  auto kindOf = [](u32 p) { return (p >> 24) == 0 ? Clear : (p >> 24) == 0xFF ? Opaque : Mixed; };
  bool all_opaque = width_ > 0 && height_ > 0;
  for (int y = 0; y < height_; ++y) {
    row_runs_[static_cast<std::size_t>(y)] = static_cast<std::uint32_t>(runs_.size());
    const u32* row = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    int x = 0;
    while (x < width_) {
      Kind k = kindOf(row[x]);
      int end = x + 1;
      while (end < width_ && kindOf(row[end]) == k) ++end;
      // A partly transparent run takes in a short opaque piece right after it (blending opaque
      // pixels gives them as they are): fewer runs.
      if (k != Clear) {
        bool joins = !runs_.empty() && runs_.back().end == x && row_runs_[static_cast<std::size_t>(y)] < runs_.size() &&
                     runs_.back().kind == Mixed && (k == Mixed || end - x < 8);
        if (joins) {
          runs_.back().end = end;
        } else {
          runs_.push_back({x, end, k});
        }
      }
      if (k != Opaque) all_opaque = false;
      x = end;
    }
  }
  row_runs_[static_cast<std::size_t>(height_)] = static_cast<std::uint32_t>(runs_.size());
  opaque_ = all_opaque;
}

std::size_t Stamp::bytes() const { return pixels_.size() * 4 + runs_.size() * sizeof(Run) + row_runs_.size() * 4; }

void Stamp::draw(const Target& target, int x, int y, SDL_Color color) const {
  if (!target.pixels || color.a == 0 || row_runs_.empty()) return;
  const SDL_Rect& clip = target.clip;
  int cx0 = std::max(0, clip.x), cx1 = std::min(target.width, clip.x + clip.w);
  int cy0 = std::max(0, clip.y), cy1 = std::min(target.height, clip.y + clip.h);
  int y0 = std::max(cy0, y), y1 = std::min(cy1, y + height_);
  if (y0 >= y1 || std::max(cx0, x) >= std::min(cx1, x + width_)) return;
  const bool tinted = (color.r & color.g & color.b & color.a) != 255;
  const u32 tr = color.r + 1u, tg = color.g + 1u, tb = color.b + 1u, ta = color.a + 1u;
  // Only faded (white with some alpha): opaque pixels all blend by the same weight, as tint() and
  // blendOver() would give them.
  const bool faded = tinted && (color.r & color.g & color.b) == 255;
  const u32 faded_alpha = (0xFFu * ta) >> 8, fade = faded_alpha + (faded_alpha >> 7);
  if (faded && faded_alpha == 0) return;
  for (int ty = y0; ty < y1; ++ty) {
    int sy = ty - y;
    const u32* src = pixels_.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(width_);
    u32* out = target.pixels + static_cast<std::ptrdiff_t>(ty) * target.pitch;
    for (std::uint32_t i = row_runs_[static_cast<std::size_t>(sy)]; i < row_runs_[static_cast<std::size_t>(sy) + 1];
         ++i) {
      const Run& r = runs_[i];
      int a = std::max(r.start, cx0 - x), b = std::min(r.end, cx1 - x);
      if (a >= b) continue;
      u32* d = out + x;
      if (!tinted) {
        if (r.kind == Opaque) {
          std::memcpy(d + a, src + a, static_cast<std::size_t>(b - a) * 4);
        } else {
          for (int k = a; k < b; ++k) d[k] = blendOver(d[k], src[k]);
        }
      } else if (r.kind == Opaque && faded) {
        fadeRun(d + a, src + a, b - a, fade);
      } else {
        for (int k = a; k < b; ++k) d[k] = blendOver(d[k], tint(src[k], tr, tg, tb, ta));
      }
    }
  }
}

}  // namespace eng::raster
