#include "engine/render/Draw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "engine/render/DrawQueue.h"

namespace eng::draw {

namespace {
std::uint64_t g_generation = 1;

Vec2 uvAt(const QuadSpec& q, Vec2 p) {
  float u = q.local.width != 0 ? (p.x - q.local.x) / q.local.width : 0;
  float v = q.local.height != 0 ? (p.y - q.local.y) / q.local.height : 0;
  return {q.uv.x + u * q.uv.width, q.uv.y + v * q.uv.height};
}

// Texture coordinates have a top-left origin in SDL.
SDL_FPoint sdlUv(Vec2 uv) { return {uv.x, 1.0f - uv.y}; }

int vertexAt(Mesh& mesh, const QuadSpec& q, Vec2 p, SDL_Color c, const std::function<SDL_FPoint(Vec2)>& map) {
  return mesh.addVertex(map(p), c, sdlUv(uvAt(q, p)));
}

// Where a ray from `c` (inside or on the border of `r`) at `deg` degrees leaves the rectangle.
Vec2 rayToBorder(const Rect& r, Vec2 c, float deg) {
  float dx = std::cos(deg * kDeg2Rad), dy = std::sin(deg * kDeg2Rad);
  if (std::fabs(dx) < 1e-6f) dx = 0;
  if (std::fabs(dy) < 1e-6f) dy = 0;
  float t = 1e30f;
  if (dx > 0) t = std::min(t, (r.x + r.width - c.x) / dx);
  if (dx < 0) t = std::min(t, (r.x - c.x) / dx);
  if (dy > 0) t = std::min(t, (r.y + r.height - c.y) / dy);
  if (dy < 0) t = std::min(t, (r.y - c.y) / dy);
  if (t > 1e29f) t = 0;
  return {c.x + dx * t, c.y + dy * t};
}
}  // namespace

std::uint64_t rendererGeneration() { return g_generation; }

namespace {
std::uint64_t g_frame = 1;
Caching g_caching = Caching::Steady;
}  // namespace
void setCaching(Caching mode) { g_caching = mode; }
Caching caching() { return g_caching; }
std::uint64_t frameNumber() { return g_frame; }
void beginFrame() { ++g_frame; }

namespace {
SDL_Renderer* g_target_renderer = nullptr;
SDL_Surface* g_target_surface = nullptr;

bool g_pixel_loops = true;

// Pixel draws wait in the queue and are drawn in bands, on this thread and the helpers, whenever the
// renderer is about to draw by itself, and when the frame is done. `g_renderer_drew`: the renderer
// may hold drawing of its own that it has not done yet (it does it before our next draw).
raster::DrawQueue g_queue;
bool g_renderer_drew = true;
int g_threads = -1;  // not chosen yet
std::unique_ptr<raster::BandWorkers> g_workers;

// Below this many pixels the helpers are not woken: the bands are drawn here.
constexpr std::int64_t kHelperPixels = 48 * 1024;

int defaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 4u));
}

raster::BandWorkers* workers() {
  if (drawThreads() <= 1) return nullptr;
  if (!g_workers || g_workers->helpers() != g_threads - 1) {
    g_workers.reset();
    g_workers = std::make_unique<raster::BandWorkers>(g_threads - 1);
  }
  return g_workers.get();
}

// Helpers that wait long for a processor (the machine is busy with other work) hold up the frame
// more than they help: after a draw that waited that long for them, the next draws go without
// them, for longer each time it happens again (and shorter again while it does not).
constexpr double kLateMs = 1.0;
constexpr int kFewestAlone = 60, kMostAlone = 60 * 16;
struct HelperLateness {
  int alone = 0;             // draws still to be drawn without helpers
  int next = kFewestAlone;   // how many after the next late draw
  int on_time = 0;           // draws with helpers in a row that were not late
};
HelperLateness g_lateness;

// The helpers for the next draw, if they are to be used.
raster::BandWorkers* helpersForDraw() {
  raster::BandWorkers* w = workers();
  return w && g_lateness.alone == 0 ? w : nullptr;
}

void drawQueued() {
  if (g_queue.empty()) return;
  raster::BandWorkers* w = g_queue.area() >= kHelperPixels ? workers() : nullptr;
  if (w && g_lateness.alone > 0) {
    --g_lateness.alone;
    w = nullptr;
  }
  g_queue.draw(w);
  if (!w) return;
  HelperLateness& l = g_lateness;
  if (w->longestWait() > kLateMs) {
    l.alone = l.next;
    l.next = std::min(kMostAlone, l.next * 2);
    l.on_time = 0;
  } else if (++l.on_time >= kFewestAlone) {
    l.next = std::max(kFewestAlone, l.next / 2);
    l.on_time = 0;
  }
}

// The pixel target of `renderer` with its clip rectangle, once the drawing the renderer has queued
// itself is done; what the pixel queue holds for it is drawn first when `now`.
bool targetOf(SDL_Renderer* renderer, raster::Target& out, bool now) {
  if (!hasPixelTarget(renderer)) return false;
  out = raster::targetOf(g_target_surface);
  if (SDL_RenderIsClipEnabled(renderer)) {
    SDL_Rect clip;
    SDL_RenderGetClipRect(renderer, &clip);
    SDL_Rect all{0, 0, out.width, out.height};
    if (!SDL_IntersectRect(&clip, &all, &out.clip)) out.clip = {0, 0, 0, 0};
  }
  if (now || !g_queue.sameTarget(out)) drawQueued();
  // What the renderer has queued goes first.
  if (now || g_renderer_drew || drawThreads() == 0) {
    SDL_RenderFlush(renderer);
    g_renderer_drew = false;
  }
  return true;
}

void queueQuad(const raster::Target& target, const raster::Pyramid& image, SDL_Rect region, const SDL_FPoint c[4],
               SDL_Color color) {
  raster::QuadPlan plan;
  if (!raster::planQuad(target, image, region, c, color, raster::Mode::Blend, 1, plan)) return;
  if (drawThreads() == 0) raster::drawQuadRows(target, plan, plan.y_begin, plan.y_end);
  else g_queue.quad(target, plan);
}
}  // namespace

void setPixelLoops(bool enabled) { g_pixel_loops = enabled; }
bool pixelLoops() { return g_pixel_loops; }

void setDrawThreads(int threads) {
  drawQueued();
  g_threads = std::max(0, threads);
  if (g_workers && g_workers->helpers() != g_threads - 1) g_workers.reset();
}

int drawThreads() {
  if (g_threads < 0) g_threads = defaultThreads();
  return g_threads;
}

void setPixelTarget(SDL_Renderer* renderer, SDL_Surface* surface) {
  drawQueued();
  g_target_renderer = surface ? renderer : nullptr;
  g_target_surface = renderer ? surface : nullptr;
  g_renderer_drew = true;
  // A frame is about to be drawn: the helpers get ready for its bands.
  if (hasPixelTarget(renderer))
    if (raster::BandWorkers* w = helpersForDraw()) w->standBy();
}

bool hasPixelTarget(SDL_Renderer* renderer) {
  return renderer && renderer == g_target_renderer && g_target_surface &&
         (g_target_surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
          g_target_surface->format->format == SDL_PIXELFORMAT_RGB888);
}

bool pixelTarget(SDL_Renderer* renderer, raster::Target& out) { return targetOf(renderer, out, true); }

void finishPixels() { drawQueued(); }

void rendererDraws(SDL_Renderer* renderer) {
  if (!hasPixelTarget(renderer)) return;
  drawQueued();
  g_renderer_drew = true;
}

bool drawPixels(SDL_Renderer* renderer, const raster::Pyramid& image, SDL_Rect region, const SDL_FPoint c[4],
                SDL_Color color) {
  // The fourth corner must follow from the other three.
  if (std::fabs(c[0].x + c[2].x - c[1].x - c[3].x) > 0.05f || std::fabs(c[0].y + c[2].y - c[1].y - c[3].y) > 0.05f)
    return false;
  raster::Target target;
  if (!targetOf(renderer, target, false)) return false;
  queueQuad(target, image, region, c, color);
  return true;
}

void makeStamp(SDL_Renderer* renderer, std::shared_ptr<raster::Stamp> stamp, const raster::Pyramid& image,
               SDL_Rect region, const SDL_FPoint corners[4]) {
  const SDL_Color white{255, 255, 255, 255};
  if (drawThreads() == 0 || !hasPixelTarget(renderer)) {
    raster::drawQuad(stamp->target(), image, region, corners, white, raster::Mode::Replace);
    stamp->seal();
    return;
  }
  raster::QuadPlan plan;
  if (raster::planQuad(stamp->target(), image, region, corners, white, raster::Mode::Replace, 1, plan))
    g_queue.make(std::move(stamp), plan);
  else
    stamp->seal();
}

bool drawStamp(SDL_Renderer* renderer, std::shared_ptr<const raster::Stamp> stamp, int x, int y, SDL_Color color) {
  raster::Target target;
  if (!targetOf(renderer, target, false)) return false;
  if (drawThreads() == 0) stamp->draw(target, x, y, color);
  else g_queue.stamp(target, std::move(stamp), x, y, color);
  return true;
}

bool fillPixels(SDL_Renderer* renderer, SDL_Rect rect, SDL_Color color) {
  // Drawn at once, the renderer fills it (as it always did).
  if (drawThreads() == 0 || !hasPixelTarget(renderer) || g_target_surface->format->format != SDL_PIXELFORMAT_ARGB8888)
    return false;
  raster::Target target;
  if (!targetOf(renderer, target, false)) return false;
  g_queue.fill(target, rect,
               (static_cast<std::uint32_t>(color.a) << 24) | (static_cast<std::uint32_t>(color.r) << 16) |
                   (static_cast<std::uint32_t>(color.g) << 8) | color.b);
  return true;
}

void fillRect(SDL_Renderer* renderer, const SDL_FRect& rect, SDL_Color color, bool blend) {
  rendererDraws(renderer);
  SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
  if (!blend) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_RenderFillRectF(renderer, &rect);
  if (!blend) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}


bool uprightRect(const SDL_FPoint c[4], SDL_FRect& out, bool& mx, bool& my) {
  constexpr float eps = 0.01f;
  auto same = [](float a, float b) { return std::fabs(a - b) <= eps; };
  // Lower-left/upper-left share x and lower-right/upper-right share x; the rows share y.
  if (!(same(c[0].x, c[1].x) && same(c[3].x, c[2].x) && same(c[0].y, c[3].y) && same(c[1].y, c[2].y))) return false;
  float x0 = std::min(c[0].x, c[3].x), x1 = std::max(c[0].x, c[3].x);
  float y0 = std::min(c[0].y, c[1].y), y1 = std::max(c[0].y, c[1].y);
  if (x1 - x0 < eps || y1 - y0 < eps) return false;
  out = {x0, y0, x1 - x0, y1 - y0};
  mx = c[0].x > c[3].x;  // the image's left edge is on the right
  my = c[0].y < c[1].y;  // its bottom edge is above its top edge
  return true;
}

bool blitUpright(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source, const SDL_FPoint corners[4],
                 SDL_Color color, bool flip_x, bool flip_y, bool opaque) {
  SDL_FRect dst;
  bool mx = false, my = false;
  if (!texture || !uprightRect(corners, dst, mx, my)) return false;
  rendererDraws(renderer);
  mx = mx != flip_x;
  my = my != flip_y;
  SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(texture, color.a);
  // Opaque pixels drawn at full alpha need no blending: a plain copy.
  bool plain = opaque && color.a == 255;
  if (plain) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  int flip = (mx ? SDL_FLIP_HORIZONTAL : 0) | (my ? SDL_FLIP_VERTICAL : 0);
  if (flip) SDL_RenderCopyExF(renderer, texture, source, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
  else SDL_RenderCopyF(renderer, texture, source, &dst);
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  if (plain) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return true;
}
void bumpRendererGeneration() { ++g_generation; }

void Mesh::addQuad(int a, int b, int c, int d) {
  SDL_Vertex q[4] = {vertices_[static_cast<std::size_t>(a)], vertices_[static_cast<std::size_t>(b)],
                     vertices_[static_cast<std::size_t>(c)], vertices_[static_cast<std::size_t>(d)]};
  auto edge = [&](int i, int j) {
    float dx = q[i].position.x - q[j].position.x, dy = q[i].position.y - q[j].position.y;
    return std::sqrt(dx * dx + dy * dy);
  };
  int nu = static_cast<int>(std::ceil(std::max(edge(0, 3), edge(1, 2)) / kMaxTrianglePixels));
  int nv = static_cast<int>(std::ceil(std::max(edge(0, 1), edge(3, 2)) / kMaxTrianglePixels));
  nu = std::clamp(nu, 1, 64);
  nv = std::clamp(nv, 1, 64);
  if (nu == 1 && nv == 1) {
    // This order lets the software renderer recognise an upright rectangle and copy it.
    indices_.insert(indices_.end(), {b, c, d, b, d, a});
    return;
  }
  // A conforming grid: corners a (0,0), b (0,1), c (1,1), d (1,0) in (u, v).
  auto lerpV = [](const SDL_Vertex& p, const SDL_Vertex& r, float t) {
    SDL_Vertex m;
    m.position = {p.position.x + (r.position.x - p.position.x) * t, p.position.y + (r.position.y - p.position.y) * t};
    m.tex_coord = {p.tex_coord.x + (r.tex_coord.x - p.tex_coord.x) * t,
                   p.tex_coord.y + (r.tex_coord.y - p.tex_coord.y) * t};
    auto ch = [t](Uint8 x, Uint8 y) { return static_cast<Uint8>(std::lround(x + (y - x) * t)); };
    m.color = {ch(p.color.r, r.color.r), ch(p.color.g, r.color.g), ch(p.color.b, r.color.b), ch(p.color.a, r.color.a)};
    return m;
  };
  int base = static_cast<int>(vertices_.size());
  for (int j = 0; j <= nv; ++j) {
    float tv = static_cast<float>(j) / nv;
    SDL_Vertex left = lerpV(q[0], q[1], tv), right = lerpV(q[3], q[2], tv);
    for (int i = 0; i <= nu; ++i) vertices_.push_back(lerpV(left, right, static_cast<float>(i) / nu));
  }
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      int p00 = base + j * (nu + 1) + i, p10 = p00 + 1, p01 = p00 + nu + 1, p11 = p01 + 1;
      indices_.insert(indices_.end(), {p01, p11, p10, p01, p10, p00});
    }
}

void Mesh::addTriangle(int a, int b, int c) {
  const SDL_Vertex &va = vertices_[static_cast<std::size_t>(a)], &vb = vertices_[static_cast<std::size_t>(b)],
                   &vc = vertices_[static_cast<std::size_t>(c)];
  float x0 = std::min({va.position.x, vb.position.x, vc.position.x});
  float x1 = std::max({va.position.x, vb.position.x, vc.position.x});
  float y0 = std::min({va.position.y, vb.position.y, vc.position.y});
  float y1 = std::max({va.position.y, vb.position.y, vc.position.y});
  if (x1 - x0 <= kMaxTrianglePixels && y1 - y0 <= kMaxTrianglePixels) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
    return;
  }
  // Split the longest edge at its middle.
  auto len2 = [](const SDL_Vertex& p, const SDL_Vertex& q) {
    float dx = p.position.x - q.position.x, dy = p.position.y - q.position.y;
    return dx * dx + dy * dy;
  };
  float ab = len2(va, vb), bc = len2(vb, vc), ca = len2(vc, va);
  auto mid = [this](int i, int j) {
    SDL_Vertex p = vertices_[static_cast<std::size_t>(i)], q = vertices_[static_cast<std::size_t>(j)];
    SDL_Vertex m;
    m.position = {(p.position.x + q.position.x) / 2, (p.position.y + q.position.y) / 2};
    m.tex_coord = {(p.tex_coord.x + q.tex_coord.x) / 2, (p.tex_coord.y + q.tex_coord.y) / 2};
    m.color = {static_cast<Uint8>((p.color.r + q.color.r) / 2), static_cast<Uint8>((p.color.g + q.color.g) / 2),
               static_cast<Uint8>((p.color.b + q.color.b) / 2), static_cast<Uint8>((p.color.a + q.color.a) / 2)};
    vertices_.push_back(m);
    return static_cast<int>(vertices_.size()) - 1;
  };
  if (ab >= bc && ab >= ca) {
    int m = mid(a, b);
    addTriangle(a, m, c);
    addTriangle(m, b, c);
  } else if (bc >= ca) {
    int m = mid(b, c);
    addTriangle(a, b, m);
    addTriangle(a, m, c);
  } else {
    int m = mid(c, a);
    addTriangle(a, b, m);
    addTriangle(m, b, c);
  }
}

void Mesh::draw(SDL_Renderer* renderer, SDL_Texture* texture) const {
  if (indices_.empty() || !renderer) return;
  rendererDraws(renderer);
  SDL_RenderGeometry(renderer, texture, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
}

void addQuad(Mesh& mesh, const QuadSpec& q, const std::function<SDL_FPoint(Vec2)>& map) {
  SDL_Color c = toSdlColor(q.color);
  const Rect& r = q.local;
  int a = vertexAt(mesh, q, {r.x, r.y}, c, map);
  int b = vertexAt(mesh, q, {r.x, r.y + r.height}, c, map);
  int d = vertexAt(mesh, q, {r.x + r.width, r.y + r.height}, c, map);
  int e = vertexAt(mesh, q, {r.x + r.width, r.y}, c, map);
  mesh.addQuad(a, b, d, e);
}

void addFilledQuad(Mesh& mesh, const QuadSpec& q, FillMethod method, float amount, int origin, bool clockwise,
                   const std::function<SDL_FPoint(Vec2)>& map) {
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount <= 0) return;
  const Rect& r = q.local;
  if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
    QuadSpec part = q;
    bool horizontal = method == FillMethod::Horizontal;
    float full = horizontal ? r.width : r.height;
    float kept = full * amount;
    if (horizontal) {
      part.local.width = kept;
      if (origin == 1) part.local.x = r.x + r.width - kept;
    } else {
      part.local.height = kept;
      if (origin == 1) part.local.y = r.y + r.height - kept;
    }
    // Texture coordinates follow the kept part.
    Vec2 uv0 = uvAt(q, {part.local.x, part.local.y});
    Vec2 uv1 = uvAt(q, {part.local.x + part.local.width, part.local.y + part.local.height});
    part.uv = {uv0.x, uv0.y, uv1.x - uv0.x, uv1.y - uv0.y};
    addQuad(mesh, part, map);
    return;
  }
  if (amount >= 1 && method == FillMethod::Radial360) {
    addQuad(mesh, q, map);
    return;
  }
  // Radial fills: a fan from the centre over the swept part of the rectangle.
  Vec2 centre;
  float range, start;  // start: the lower end of the full range, in degrees
  float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  switch (method) {
    case FillMethod::Radial90: {
      static const float starts[4] = {0, -90, 180, 90};
      const Vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
      centre = corners[origin & 3];
      range = 90;
      start = starts[origin & 3];
      break;
    }
    case FillMethod::Radial180: {
      static const float starts[4] = {0, -90, 180, 90};
      const Vec2 mids[4] = {{(x0 + x1) / 2, y0}, {x0, (y0 + y1) / 2}, {(x0 + x1) / 2, y1}, {x1, (y0 + y1) / 2}};
      centre = mids[origin & 3];
      range = 180;
      start = starts[origin & 3];
      break;
    }
    default: {
      static const float starts[4] = {-90, 0, 90, 180};
      centre = r.center();
      range = 360;
      start = starts[origin & 3];
      break;
    }
  }
  float sweep = range * amount;
  float a0, a1;
  if (method == FillMethod::Radial360) {
    a0 = clockwise ? start - sweep : start;
    a1 = clockwise ? start : start + sweep;
  } else {
    a0 = clockwise ? start + range - sweep : start;
    a1 = clockwise ? start + range : start + sweep;
  }
  std::vector<float> angles{a0, a1};
  const Vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  for (const Vec2& k : corners) {
    Vec2 d = k - centre;
    if (d.length() < 1e-6f) continue;
    float deg = std::atan2(d.y, d.x) * kRad2Deg;
    while (deg < a0) deg += 360;
    while (deg >= a0 + 360) deg -= 360;
    if (deg > a0 && deg < a1) angles.push_back(deg);
  }
  std::sort(angles.begin(), angles.end());
  SDL_Color c = toSdlColor(q.color);
  int ic = vertexAt(mesh, q, centre, c, map);
  int prev = -1;
  for (float deg : angles) {
    int iv = vertexAt(mesh, q, rayToBorder(r, centre, deg), c, map);
    if (prev >= 0) mesh.addTriangle(ic, prev, iv);
    prev = iv;
  }
}

namespace {
// The 4x4 grid of a nine-slice quad: output points, and texture coordinates along each axis. On
// an upright quad the points go to whole pixels, so that neighbouring slices meet without a gap.
struct SliceGrid {
  SDL_FPoint pos[4][4];  // [row from the bottom][column from the left]
  float xs[4], ys[4];    // local
  float us[4], vs[4];    // texture, lower-left origin
};
SliceGrid sliceGrid(const QuadSpec& q, const float bl[4], const float bu[4], const std::function<SDL_FPoint(Vec2)>& map) {
  SliceGrid g;
  const Rect& r = q.local;
  // Borders never overlap: shrink them when the rectangle is smaller than both together.
  float sx = (bl[0] + bl[2]) > r.width && (bl[0] + bl[2]) > 0 ? r.width / (bl[0] + bl[2]) : 1;
  float sy = (bl[1] + bl[3]) > r.height && (bl[1] + bl[3]) > 0 ? r.height / (bl[1] + bl[3]) : 1;
  float xs[4] = {r.x, r.x + bl[0] * sx, r.x + r.width - bl[2] * sx, r.x + r.width};
  float ys[4] = {r.y, r.y + bl[1] * sy, r.y + r.height - bl[3] * sy, r.y + r.height};
  float us[4] = {q.uv.x, q.uv.x + bu[0], q.uv.x + q.uv.width - bu[2], q.uv.x + q.uv.width};
  float vs[4] = {q.uv.y, q.uv.y + bu[1], q.uv.y + q.uv.height - bu[3], q.uv.y + q.uv.height};
  for (int i = 0; i < 4; ++i) {
    g.xs[i] = xs[i];
    g.ys[i] = ys[i];
    g.us[i] = us[i];
    g.vs[i] = vs[i];
  }
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) g.pos[j][i] = map({xs[i], ys[j]});
  SDL_FPoint c[4] = {g.pos[0][0], g.pos[3][0], g.pos[3][3], g.pos[0][3]};
  SDL_FRect box;
  bool mx = false, my = false;
  if (uprightRect(c, box, mx, my))
    for (auto& row : g.pos)
      for (auto& p : row) p = {std::round(p.x), std::round(p.y)};
  return g;
}
}  // namespace

void addSlicedQuad(Mesh& mesh, const QuadSpec& q, const float bl[4], const float bu[4],
                   const std::function<SDL_FPoint(Vec2)>& map) {
  SliceGrid g = sliceGrid(q, bl, bu, map);
  SDL_Color c = toSdlColor(q.color);
  int idx[4][4];
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) idx[j][i] = mesh.addVertex(g.pos[j][i], c, sdlUv({g.us[i], g.vs[j]}));
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (g.xs[i + 1] - g.xs[i] <= 0 || g.ys[j + 1] - g.ys[j] <= 0) continue;
      mesh.addQuad(idx[j][i], idx[j + 1][i], idx[j + 1][i + 1], idx[j][i + 1]);
    }
}

bool drawSlicedPixels(SDL_Renderer* renderer, const raster::Pyramid& image, SDL_Rect region, const float border_px[4],
                      const QuadSpec& q, const float border_local[4], const std::function<SDL_FPoint(Vec2)>& map) {
  raster::Target target;
  if (!targetOf(renderer, target, false)) return false;
  float bu[4] = {0, 0, 0, 0};  // texture coordinates are not needed here, only texels
  SliceGrid g = sliceGrid(q, border_local, bu, map);
  // Texel columns from the left and rows from the top of the region.
  int tx[4] = {0, static_cast<int>(std::lround(border_px[0])), region.w - static_cast<int>(std::lround(border_px[2])),
               region.w};
  int ty[4] = {region.h, region.h - static_cast<int>(std::lround(border_px[1])),
               static_cast<int>(std::lround(border_px[3])), 0};  // by local row from the bottom
  SDL_Color c = toSdlColor(q.color);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (g.xs[i + 1] - g.xs[i] <= 0 || g.ys[j + 1] - g.ys[j] <= 0) continue;
      SDL_Rect part{region.x + tx[i], region.y + ty[j + 1], tx[i + 1] - tx[i], ty[j] - ty[j + 1]};
      if (part.w <= 0 || part.h <= 0) continue;
      SDL_FPoint corners[4] = {g.pos[j][i], g.pos[j + 1][i], g.pos[j + 1][i + 1], g.pos[j][i + 1]};
      queueQuad(target, image, part, corners, c);
    }
  return true;
}

}  // namespace eng::draw
