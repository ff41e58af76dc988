#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/BandWorkers.h"
#include "engine/render/DrawQueue.h"
#include "engine/render/Raster.h"

namespace eng::raster {
namespace {

// An ARGB surface filled by a function of the pixel.
template <class F>
SDL_Surface* makeImage(int w, int h, F&& pixel) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* px = static_cast<std::uint32_t*>(s->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * (s->pitch / 4) + x] = pixel(x, y);
  return s;
}

// A sprite-like image: clear margins, an opaque disc with a soft rim, and partly transparent
// spots inside; each pixel's colour from a seeded random source, or (seed 0) a smooth gradient.
SDL_Surface* blobImage(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  return makeImage(w, h, [&](int x, int y) -> std::uint32_t {
    double dx = (x + 0.5 - w / 2.0) / (w * 0.4), dy = (y + 0.5 - h / 2.0) / (h * 0.4);
    double d = std::sqrt(dx * dx + dy * dy);
    std::uint32_t rgb = seed ? rng() & 0xFFFFFFu
                             : (static_cast<std::uint32_t>(x * 4) << 16) | (static_cast<std::uint32_t>(y * 5) << 8) | 0x80u;
    if (!seed && d > 1.05) rgb = 0xFF00FF;  // clear, in a colour that would show if it bled in
    if (d > 1.05) return rgb;  // clear, with colour that must not bleed in
    std::uint32_t a = d > 0.95 ? static_cast<std::uint32_t>((1.05 - d) * 10 * 255) : (x + y) % 17 == 0 ? 128u : 255u;
    return (a << 24) | rgb;
  });
}

struct Canvas {
  int w, h;
  std::vector<std::uint32_t> px;
  Canvas(int width, int height, std::uint32_t fill) : w(width), h(height), px(static_cast<std::size_t>(w * h), fill) {}
  Target target(SDL_Rect clip) {
    Target t;
    t.pixels = px.data();
    t.pitch = w;
    t.width = w;
    t.height = h;
    t.clip = clip;
    return t;
  }
  Target target() { return target({0, 0, w, h}); }
};

// The corners (lower-left, upper-left, upper-right, lower-right) of a w x h image scaled by `scale`,
// turned by `deg` about its upper-left corner placed at (x, y).
void placed(float x, float y, int w, int h, float scale, float deg, SDL_FPoint c[4]) {
  double a = deg * M_PI / 180, cs = std::cos(a), sn = std::sin(a);
  double W = w * scale, H = h * scale;
  c[1] = {x, y};
  c[2] = {static_cast<float>(x + W * cs), static_cast<float>(y + W * sn)};
  c[0] = {static_cast<float>(x - H * sn), static_cast<float>(y + H * cs)};
  c[3] = {c[0].x + c[2].x - c[1].x, c[0].y + c[2].y - c[1].y};
}

int channelDiff(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int s = 0; s < 32; s += 8)
    d = std::max(d, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)));
  return d;
}

// ---------------------------------------------------------------- direct draws

// Skipping the clear parts of rows and the unclamped inner loop change nothing: the same image
// drawn with those shortcuts and without (told it is opaque, so no row spans) gives the same pixels,
// bit for bit, for upright, turned, mirrored, reduced and clipped placements and for a part of it.
TEST(RasterTest, ShortcutsDrawTheSamePixelsAsTheFullLoop) {
  SDL_Surface* img = blobImage(90, 70, 7);
  Pyramid with_spans(img), without_spans(img, true);
  struct Case {
    const char* name;
    float x, y, scale, deg;
    SDL_Rect region;
    SDL_Rect clip;
    bool mirrored;
  };
  const SDL_Rect all{0, 0, 90, 70}, full_clip{0, 0, 200, 160};
  const Case cases[] = {
      {"upright 1:1", 20, 30, 1, 0, all, full_clip, false},
      {"upright, fractional place and scale", 20.4f, 30.7f, 0.77f, 0, all, full_clip, false},
      {"turned a little", 40.2f, 20.1f, 0.9f, 3, all, full_clip, false},
      {"turned a lot", 100.5f, 10.3f, 1.1f, 63, all, full_clip, false},
      {"upside down", 150.1f, 120.2f, 1, 180, all, full_clip, false},
      {"mirrored", 30.3f, 20.6f, 1.2f, 0, all, full_clip, true},
      {"reduced to a level", 10.5f, 10.5f, 0.3f, 10, all, full_clip, false},
      {"enlarged", -30.5f, -20.2f, 2.5f, 5, all, full_clip, false},
      {"a part of the image", 20.2f, 30.4f, 1.3f, 7, SDL_Rect{10, 15, 40, 30}, full_clip, false},
      {"clipped", 20.4f, 30.7f, 1.5f, 20, all, SDL_Rect{50, 40, 60, 50}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_FPoint q[4];
    placed(c.x, c.y, c.region.w, c.region.h, c.scale, c.deg, q);
    if (c.mirrored) {
      std::swap(q[0], q[3]);
      std::swap(q[1], q[2]);
    }
    for (SDL_Color tint : {SDL_Color{255, 255, 255, 255}, SDL_Color{200, 150, 100, 180}}) {
      Canvas a(200, 160, 0xFF203040), b(200, 160, 0xFF203040);
      drawQuad(a.target(c.clip), with_spans, c.region, q, tint, Mode::Blend);
      drawQuad(b.target(c.clip), without_spans, c.region, q, tint, Mode::Blend);
      int differing = 0, drawn = 0;
      for (std::size_t i = 0; i < a.px.size(); ++i) {
        differing += a.px[i] != b.px[i];
        drawn += a.px[i] != 0xFF203040u;
      }
      EXPECT_EQ(differing, 0);
      EXPECT_GT(drawn, 100);  // something was drawn at all
    }
  }
  SDL_FreeSurface(img);
}

// Against a plain floating-point reference (bilinear with alpha-weighted taps, the usual blend):
// the fixed-point loops land on the right texels everywhere, edges and clear parts included.
TEST(RasterTest, DirectDrawsMatchAReferenceSampler) {
  SDL_Surface* img = blobImage(60, 50, 0);
  const auto* src = static_cast<const std::uint32_t*>(img->pixels);
  const int pitch = img->pitch / 4;
  Pyramid pyr(img);
  auto texel = [&](int x, int y) { return src[std::clamp(y, 0, 49) * pitch + std::clamp(x, 0, 59)]; };
  struct Case {
    float x, y, scale, deg;
  };
  for (const Case& c : {Case{12.3f, 17.8f, 1.37f, 0}, Case{40.6f, 5.2f, 1.2f, 25}, Case{60.1f, 60.4f, 0.8f, -40}}) {
    SCOPED_TRACE(c.deg);
    SDL_FPoint q[4];
    placed(c.x, c.y, 60, 50, c.scale, c.deg, q);
    Canvas out(140, 130, 0xFF102030);
    drawQuad(out.target(), pyr, {0, 0, 60, 50}, q, {255, 255, 255, 255}, Mode::Blend);
    double a = c.deg * M_PI / 180, cs = std::cos(a), sn = std::sin(a);
    int bad = 0, checked = 0;
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) {
        // The texel position of this pixel's centre.
        double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y;
        double u = (dx * cs + dy * sn) / c.scale, v = (-dx * sn + dy * cs) / c.scale;
        std::uint32_t want = 0xFF102030;
        bool near_edge = std::fabs(u) < 0.05 || std::fabs(v) < 0.05 || std::fabs(u - 60) < 0.05 || std::fabs(v - 50) < 0.05;
        if (near_edge) continue;  // inside or not is a matter of rounding there
        if (u >= 0 && v >= 0 && u < 60 && v < 50) {
          double fx = u - 0.5, fy = v - 0.5;
          int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
          double tx = fx - x0, ty = fy - y0;
          double acc[4] = {0, 0, 0, 0};
          auto add = [&](std::uint32_t p, double w) {
            double al = (p >> 24) / 255.0 * w;
            acc[0] += al;
            acc[1] += ((p >> 16) & 0xFF) * al;
            acc[2] += ((p >> 8) & 0xFF) * al;
            acc[3] += (p & 0xFF) * al;
          };
          add(texel(x0, y0), (1 - tx) * (1 - ty));
          add(texel(x0 + 1, y0), tx * (1 - ty));
          add(texel(x0, y0 + 1), (1 - tx) * ty);
          add(texel(x0 + 1, y0 + 1), tx * ty);
          if (acc[0] > 0) {
            double sa = acc[0];
            auto mix = [&](double s, int d) { return static_cast<std::uint32_t>(std::lround(s / acc[0] * sa + d * (1 - sa))); };
            want = 0xFF000000u | (mix(acc[1], 0x10) << 16) | (mix(acc[2], 0x20) << 8) | mix(acc[3], 0x30);
          }
        }
        ++checked;
        bad += channelDiff(out.px[static_cast<std::size_t>(y * out.w + x)], want) > 3;
      }
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(bad, 0);
  }
  SDL_FreeSurface(img);
}

// Copies are made into clear pixels: what the image has clear stays clear, and a copy of an
// opaque image is opaque to its edges.
TEST(RasterTest, CopiesKeepClearPartsClearAndOpaqueImagesOpaque) {
  SDL_Surface* blob = blobImage(40, 40, 11);
  SDL_Surface* solid = makeImage(30, 20, [](int x, int) { return x < 15 ? 0xFFFF0000u : 0xFF00FF00u; });
  Pyramid pb(blob), ps(solid, true);
  Stamp a(40, 40), b(30, 20);
  SDL_FPoint qa[4], qb[4];
  placed(0, 0, 40, 40, 1, 0, qa);
  placed(0, 0, 30, 20, 1, 0, qb);
  drawQuad(a.target(), pb, {0, 0, 40, 40}, qa, {255, 255, 255, 255}, Mode::Replace);
  drawQuad(b.target(), ps, {0, 0, 30, 20}, qb, {255, 255, 255, 255}, Mode::Replace);
  a.seal();
  b.seal();
  const auto* src = static_cast<const std::uint32_t*>(blob->pixels);
  for (int i = 0; i < 40 * 40; ++i) EXPECT_EQ(a.pixels()[i], src[i] >> 24 ? src[i] : 0u) << i;  // 1:1 is exact
  EXPECT_FALSE(a.opaque());
  EXPECT_TRUE(b.opaque());
  EXPECT_EQ(b.pixels()[0], 0xFFFF0000u);
  EXPECT_EQ(b.pixels()[29], 0xFF00FF00u);
  SDL_FreeSurface(blob);
  SDL_FreeSurface(solid);
}

// ---------------------------------------------------------------- stamps

// A stamp draws exactly what a direct 1:1 draw of its pixels gives (that path samples each texel as
// it is): by runs, tinted or not, partly off the target and within a clip rectangle.
TEST(RasterTest, StampsDrawLikeADirectDrawOfTheirPixels) {
  SDL_Surface* img = blobImage(50, 40, 5);
  Stamp stamp(50, 40);
  {
    Target t = stamp.target();
    const auto* src = static_cast<const std::uint32_t*>(img->pixels);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 50; ++x) {
        std::uint32_t p = src[y * (img->pitch / 4) + x];
        t.pixels[y * t.pitch + x] = p >> 24 ? p : 0;  // a copy keeps clear pixels at zero
      }
  }
  stamp.seal();
  SDL_Surface* copy = makeImage(50, 40, [&](int x, int y) { return stamp.pixels()[y * 50 + x]; });
  Pyramid pyr(copy);
  struct Case {
    const char* name;
    int x, y;
    SDL_Rect clip;
  };
  const Case cases[] = {
      {"inside", 20, 15, {0, 0, 120, 90}},
      {"off the left and top", -17, -9, {0, 0, 120, 90}},
      {"off the right and bottom", 95, 70, {0, 0, 120, 90}},
      {"clipped", 20, 15, {33, 22, 25, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (SDL_Color tint : {SDL_Color{255, 255, 255, 255}, SDL_Color{255, 255, 255, 140}, SDL_Color{90, 200, 255, 255}}) {
      Canvas a(120, 90, 0xFF445566), b(120, 90, 0xFF445566);
      stamp.draw(a.target(c.clip), c.x, c.y, tint);
      SDL_FPoint q[4];
      placed(static_cast<float>(c.x), static_cast<float>(c.y), 50, 40, 1, 0, q);
      drawQuad(b.target(c.clip), pyr, {0, 0, 50, 40}, q, tint, Mode::Blend);
      int differing = 0;
      for (std::size_t i = 0; i < a.px.size(); ++i) differing += a.px[i] != b.px[i];
      EXPECT_EQ(differing, 0);
    }
  }
  SDL_FreeSurface(copy);
  SDL_FreeSurface(img);
}

// ---------------------------------------------------------------- frames drawn in bands

// A frame's worth of draws of every kind the queue keeps, placed so that their edges fall on, just
// before and just after the edges of bands: a clear, opaque copies covering the full width (from
// rows inside a band) and part of it, a faded one, translucent and turned images (one reduced to a
// level, one with 2x2 samples), a partly clear copy, tinted and clipped, a small fill in a clip, and
// copies made in the frame (one of them opaque, covering the full width) drawn at once.
struct BandedScene {
  SDL_Surface* blob = blobImage(48, 36, 3);
  SDL_Surface* gradient = blobImage(64, 40, 0);
  SDL_Surface* solid = makeImage(32, 16, [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 0x070503 + y * 0x0B0D11); });
  Pyramid blob_pyr{blob}, gradient_pyr{gradient}, solid_pyr{solid, true};
  std::shared_ptr<Stamp> opaque_wide, opaque_narrow, mixed;

  BandedScene() {
    auto solid = [](int w, int h, std::uint32_t seed) {
      auto s = std::make_shared<Stamp>(w, h);
      Target t = s->target();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.pixels[y * t.pitch + x] = 0xFF000000u | ((static_cast<std::uint32_t>(x * 7 + y * 3) * seed) & 0xFFFFFFu);
      s->seal();
      return s;
    };
    opaque_wide = solid(180, 45, 977);
    opaque_narrow = solid(90, 30, 31);
    mixed = std::make_shared<Stamp>(48, 36);
    Target t = mixed->target();
    const auto* src = static_cast<const std::uint32_t*>(blob->pixels);
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 48; ++x) {
        std::uint32_t p = src[y * (blob->pitch / 4) + x];
        t.pixels[y * t.pitch + x] = p >> 24 ? p : 0;
      }
    mixed->seal();
  }
  ~BandedScene() {
    SDL_FreeSurface(blob);
    SDL_FreeSurface(gradient);
    SDL_FreeSurface(solid);
  }
  BandedScene(const BandedScene&) = delete;
  BandedScene& operator=(const BandedScene&) = delete;

  // The draws in order, each given to `quad`, `stamp`, `fill` or `copy` (a copy made in the frame
  // and drawn at once) with the target it draws into.
  template <class Quad, class StampFn, class Fill, class Copy>
  void draws(Canvas& canvas, Quad&& quad, StampFn&& stamp, Fill&& fill, Copy&& copy) const {
    const SDL_Rect all{0, 0, canvas.w, canvas.h};
    const SDL_Color white{255, 255, 255, 255}, tint{200, 150, 100, 180}, faded{255, 255, 255, 120};
    fill(canvas.target(all), all, 0xFF203040u);
    stamp(canvas.target(all), opaque_wide, -10, 37, white);  // the full width, rows 37..81
    SDL_FPoint q[4];
    placed(20.0f, 16.0f, 48, 36, 1.0f, 0, q);  // upper edge on a band's first row
    quad(canvas.target(all), blob_pyr, q, tint, 1);
    placed(70.3f, 31.99f, 48, 36, 1.13f, 0, q);  // just before a band's edge
    quad(canvas.target(all), blob_pyr, q, white, 1);
    placed(100.5f, 2.5f, 64, 40, 1.7f, 33, q);  // turned across many bands
    quad(canvas.target(all), gradient_pyr, q, faded, 1);
    placed(5.2f, 60.7f, 64, 40, 0.35f, -12, q);  // reduced to a level
    quad(canvas.target(all), gradient_pyr, q, white, 1);
    placed(40.4f, 70.1f, 48, 36, 1.4f, 8, q);  // 2x2 samples a pixel
    quad(canvas.target(all), blob_pyr, q, tint, 2);
    stamp(canvas.target(all), opaque_narrow, 30, 64, white);   // opaque, but not the full width
    stamp(canvas.target(all), opaque_wide, -5, 96, faded);     // the full width, faded
    stamp(canvas.target(SDL_Rect{25, 21, 90, 43}), mixed, 17, 47, tint);  // clip from inside a band
    stamp(canvas.target(all), mixed, 120, 95, white);                   // off the bottom and the right
    fill(canvas.target(SDL_Rect{60, 30, 50, 20}), SDL_Rect{50, 33, 30, 40}, 0x80FF00FFu);
    SDL_FPoint rel[4];
    placed(52.0f, 0.0f, 64, 40, 2.0f, 20, rel);  // turned, so its corner pixels are clear; over 64 rows
    copy(canvas.target(all), gradient_pyr, SDL_Rect{0, 0, 64, 40}, rel, 124, 114, 3, 8, tint);
    placed(0.0f, 0.0f, 32, 16, 6.0f, 0, rel);  // opaque, the full width from inside a band
    copy(canvas.target(all), solid_pyr, SDL_Rect{0, 0, 32, 16}, rel, 192, 96, -12, 101, white);
    placed(30.5f, 100.2f, 48, 36, 0.9f, -25, q);  // over the copy
    quad(canvas.target(all), blob_pyr, q, white, 1);
  }
};

// The queue draws a frame band by band, for any height of bands, on this thread alone or with
// helpers, and gives the frame drawn at once, bit for bit.
TEST(DrawQueueTest, BandsDrawTheSamePixelsAsTheFrameDrawnAtOnce) {
  BandedScene scene;
  Canvas at_once(160, 120, 0);
  scene.draws(
      at_once,
      [](const Target& t, const Pyramid& p, const SDL_FPoint* q, SDL_Color c, int samples) {
        SDL_Rect region{0, 0, p.level(0).width, p.level(0).height};
        drawQuad(t, p, region, q, c, Mode::Blend, samples);
      },
      [](const Target& t, const std::shared_ptr<Stamp>& s, int x, int y, SDL_Color c) { s->draw(t, x, y, c); },
      [](const Target& t, SDL_Rect r, std::uint32_t argb) {
        SDL_Rect drawn;
        if (!SDL_IntersectRect(&r, &t.clip, &drawn)) return;
        for (int y = drawn.y; y < drawn.y + drawn.h; ++y)
          std::fill(t.pixels + y * t.pitch + drawn.x, t.pixels + y * t.pitch + drawn.x + drawn.w, argb);
      },
      [](const Target& t, const Pyramid& p, SDL_Rect region, const SDL_FPoint* rel, int w, int h, int x, int y, SDL_Color c) {
        Stamp made(w, h);
        drawQuad(made.target(), p, region, rel, {255, 255, 255, 255}, Mode::Replace);
        made.seal();
        made.draw(t, x, y, c);
      });

  BandWorkers one_helper(1), three_helpers(3);
  struct Case {
    const char* name;
    int band_rows;
    BandWorkers* workers;
  };
  const Case cases[] = {
      {"bands of one row", 1, nullptr},         {"bands of five rows", 5, nullptr},
      {"bands of 16 rows", 16, nullptr},        {"one band", 120, nullptr},
      {"16 rows, one helper", 16, &one_helper}, {"16 rows, three helpers", 16, &three_helpers},
      {"7 rows, three helpers", 7, &three_helpers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas banded(160, 120, 0);
    DrawQueue queue;
    scene.draws(
        banded,
        [&](const Target& t, const Pyramid& p, const SDL_FPoint* q, SDL_Color col, int samples) {
          QuadPlan plan;
          if (planQuad(t, p, {0, 0, p.level(0).width, p.level(0).height}, q, col, Mode::Blend, samples, plan))
            queue.quad(t, plan);
        },
        [&](const Target& t, const std::shared_ptr<Stamp>& s, int x, int y, SDL_Color col) { queue.stamp(t, s, x, y, col); },
        [&](const Target& t, SDL_Rect r, std::uint32_t argb) { queue.fill(t, r, argb); },
        [&](const Target& t, const Pyramid& p, SDL_Rect region, const SDL_FPoint* rel, int w, int h, int x, int y,
            SDL_Color col) {
          auto made = std::make_shared<Stamp>(w, h);
          QuadPlan plan;
          ASSERT_TRUE(planQuad(made->target(), p, region, rel, {255, 255, 255, 255}, Mode::Replace, 1, plan));
          queue.make(made, plan);
          queue.stamp(t, made, x, y, col);
        });
    EXPECT_GT(queue.area(), 160 * 120);
    for (int round = 0; round < 3; ++round) {
      // Drawing empties the queue: drawing again changes nothing.
      queue.draw(c.workers, c.band_rows);
      EXPECT_TRUE(queue.empty());
    }
    int differing = 0, first = -1;
    for (std::size_t i = 0; i < banded.px.size(); ++i)
      if (banded.px[i] != at_once.px[i] && differing++ == 0) first = static_cast<int>(i);
    EXPECT_EQ(differing, 0) << "first at row " << first / 160 << ", column " << first % 160;
  }
}

// Helpers take each part of each piece of work exactly once, and the asking thread returns only
// when all are done, however many parts and however quickly the pieces follow each other.
TEST(DrawQueueTest, HelpersDoEveryPartOnceAndTheAskerWaitsForAll) {
  for (int helpers : {1, 3}) {
    SCOPED_TRACE(helpers);
    BandWorkers workers(helpers);
    std::mt19937 rng(5);
    std::vector<std::atomic<int>> calls(300);
    for (int piece = 0; piece < 300; ++piece) {
      const int parts = 1 + static_cast<int>(rng() % 300);
      for (auto& n : calls) n.store(0);
      std::atomic<int> total{0};
      workers.run(parts, [&](int i) {
        calls[static_cast<std::size_t>(i)].fetch_add(1);
        total.fetch_add(1);
      });
      ASSERT_EQ(total.load(), parts) << "piece " << piece;
      for (int i = 0; i < parts; ++i) ASSERT_EQ(calls[static_cast<std::size_t>(i)].load(), 1) << "part " << i;
    }
  }
}

}  // namespace
}  // namespace eng::raster
