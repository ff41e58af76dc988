#include "engine/render/DrawQueue.h"

#include <algorithm>

namespace eng::raster {

namespace {

SDL_Rect clipOf(const Target& t) {
  SDL_Rect all{0, 0, t.width, t.height}, out{0, 0, 0, 0};
  if (!SDL_IntersectRect(&t.clip, &all, &out)) return {0, 0, 0, 0};
  return out;
}

bool coversBand(const SDL_Rect& r, int width, int y0, int y1) {
  return r.w > 0 && r.x <= 0 && r.x + r.w >= width && r.y <= y0 && r.y + r.h >= y1;
}

}  // namespace

bool DrawQueue::sameTarget(const Target& target) const {
  return items_.empty() ||
         (target.pixels == target_.pixels && target.pitch == target_.pitch && target.width == target_.width &&
          target.height == target_.height);
}

void DrawQueue::take(const Target& target) {
  if (items_.empty()) target_ = target;
}

void DrawQueue::quad(const Target& target, const QuadPlan& plan) {
  if (plan.y_begin >= plan.y_end || plan.cx0 >= plan.cx1) return;
  take(target);
  items_.push_back({Kind::Quad, static_cast<std::uint32_t>(quads_.size()), plan.y_begin, plan.y_end, {0, 0, 0, 0}});
  quads_.push_back(plan);
  area_ += static_cast<std::int64_t>(plan.y_end - plan.y_begin) * (plan.cx1 - plan.cx0);
}

void DrawQueue::stamp(const Target& target, std::shared_ptr<const Stamp> stamp, int x, int y, SDL_Color color) {
  if (!stamp || color.a == 0) return;
  SDL_Rect clip = clipOf(target), box{x, y, stamp->width(), stamp->height()}, drawn{0, 0, 0, 0};
  if (!SDL_IntersectRect(&clip, &box, &drawn)) return;
  take(target);
  const bool plain = (color.r & color.g & color.b & color.a) == 255;
  items_.push_back({Kind::Stamp, static_cast<std::uint32_t>(stamps_.size()), drawn.y, drawn.y + drawn.h,
                    plain && stamp->opaque() ? drawn : SDL_Rect{0, 0, 0, 0}});
  stamps_.push_back({std::move(stamp), clip, x, y, color});
  area_ += static_cast<std::int64_t>(drawn.w) * drawn.h;
}

void DrawQueue::fill(const Target& target, SDL_Rect rect, std::uint32_t argb) {
  SDL_Rect clip = clipOf(target), drawn{0, 0, 0, 0};
  if (!SDL_IntersectRect(&clip, &rect, &drawn)) return;
  take(target);
  items_.push_back({Kind::Fill, static_cast<std::uint32_t>(fills_.size()), drawn.y, drawn.y + drawn.h, drawn});
  fills_.push_back({drawn, argb});
  area_ += static_cast<std::int64_t>(drawn.w) * drawn.h;
}

void DrawQueue::drawBand(int y0, int y1) const {
  // Draws before the last one that replaces the whole band cannot show.
  std::size_t first = 0;
  for (std::size_t i = items_.size(); i-- > 0;)
    if (coversBand(items_[i].covers, target_.width, y0, y1)) {
      first = i;
      break;
    }
  for (std::size_t i = first; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (item.y1 <= y0 || item.y0 >= y1) continue;
    switch (item.kind) {
      case Kind::Quad: drawQuadRows(target_, quads_[item.index], y0, y1); break;
      case Kind::Stamp: {
        const StampDraw& d = stamps_[item.index];
        Target t = target_;
        const int top = std::max(d.clip.y, y0), bottom = std::min(d.clip.y + d.clip.h, y1);
        t.clip = {d.clip.x, top, d.clip.w, bottom - top};
        d.stamp->draw(t, d.x, d.y, d.color);
        break;
      }
      case Kind::Fill: {
        const FillDraw& f = fills_[item.index];
        const int top = std::max(f.rect.y, y0), bottom = std::min(f.rect.y + f.rect.h, y1);
        for (int y = top; y < bottom; ++y) {
          std::uint32_t* row = target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.pitch + f.rect.x;
          std::fill(row, row + f.rect.w, f.argb);
        }
        break;
      }
    }
  }
}

void DrawQueue::draw(BandWorkers* workers, int band_rows) {
  if (items_.empty()) return;
  if (target_.pixels && target_.height > 0) {
    band_rows = std::max(1, band_rows);
    const int bands = (target_.height + band_rows - 1) / band_rows;
    auto band = [&](int b) { drawBand(b * band_rows, std::min(target_.height, (b + 1) * band_rows)); };
    if (workers) {
      workers->run(bands, band);
    } else {
      for (int b = 0; b < bands; ++b) band(b);
    }
  }
  clear();
}

void DrawQueue::clear() {
  items_.clear();
  quads_.clear();
  stamps_.clear();
  fills_.clear();
  area_ = 0;
}

}  // namespace eng::raster
