/*
 * Collects quads, stamps and fills for one target and later draws them band by band. One list
 * keeps the drawing order, and each of its items points by index into the list of its kind, which
 * holds the values needed. Drawing makes and seals the queued copies first, then marks the stamps
 * that turn out to cover what lies below, and only then draws the bands. From there on the lists
 * no longer change, which lets several threads read them at once.
 */
#include "engine/render/DrawQueue.h"

#include <algorithm>

namespace eng::raster {

namespace {

SDL_Rect clipOf(const Target& t) {
  SDL_Rect all{0, 0, t.width, t.height}, out{0, 0, 0, 0};
  if (!SDL_IntersectRect(&t.clip, &all, &out)) return {0, 0, 0, 0};
  return out;
}

// Rows are half open. In a target 320 wide, a full-width rectangle at y 10 with height 30 ends at
// row 40 and so covers band 16..32. The r.w test turns away the empty rectangle of items that
// cover nothing.
bool coversBand(const SDL_Rect& r, int width, int y0, int y1) {
  return r.w > 0 && r.x <= 0 && r.x + r.w >= width && r.y <= y0 && r.y + r.h >= y1;
}

}  // namespace

// The clip is not compared, since each draw keeps its own. Copies waiting to be made do not count
// either, as they are drawn into their own stamps.
bool DrawQueue::sameTarget(const Target& target) const {
  return items_.empty() ||
         (target.pixels == target_.pixels && target.pitch == target_.pitch && target.width == target_.width &&
          target.height == target_.height);
}

// Has to run before the new item is pushed, because only an empty list lets the target be
// replaced.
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
  // What it covers is found when the queue is drawn (a copy queued to be made is not sealed yet).
  items_.push_back({Kind::Stamp, static_cast<std::uint32_t>(stamps_.size()), drawn.y, drawn.y + drawn.h,
                    SDL_Rect{0, 0, 0, 0}});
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

void DrawQueue::make(std::shared_ptr<Stamp> stamp, const QuadPlan& plan) {
  if (!stamp) return;
  area_ += static_cast<std::int64_t>(stamp->width()) * stamp->height();
  makes_.push_back({std::move(stamp), plan});
}

void DrawQueue::makeCopies(BandWorkers* workers) {
  if (makes_.empty()) return;
  // Pieces of at most this many rows, so that one big copy is made by several threads.
  constexpr int kPieceRows = 64;
  struct Piece {
    std::uint32_t make;
    int y0, y1;
  };
  // Rows 0..150 become the pieces 0..64, 64..128 and 128..150. Pieces of one copy share no rows,
  // so threads can write them side by side.
  std::vector<Piece> pieces;
  for (std::uint32_t i = 0; i < makes_.size(); ++i) {
    const QuadPlan& plan = makes_[i].plan;
    for (int y = plan.y_begin; y < plan.y_end; y += kPieceRows)
      pieces.push_back({i, y, std::min(plan.y_end, y + kPieceRows)});
  }
  auto piece = [&](int k) {
    const Piece& p = pieces[static_cast<std::size_t>(k)];
    Make& m = makes_[p.make];
    drawQuadRows(m.stamp->target(), m.plan, p.y0, p.y1);
  };
  // Sealing is a second pass because the pieces of one stamp may finish in any order; all of them
  // must be drawn before it is sealed.
  auto seal = [&](int k) { makes_[static_cast<std::size_t>(k)].stamp->seal(); };
  const int n_pieces = static_cast<int>(pieces.size()), n_makes = static_cast<int>(makes_.size());
  if (workers) {
    workers->run(n_pieces, piece);
    workers->run(n_makes, seal);
  } else {
    for (int k = 0; k < n_pieces; ++k) piece(k);
    for (int k = 0; k < n_makes; ++k) seal(k);
  }
  makes_.clear();
}

void DrawQueue::drawBand(int y0, int y1) const {
  // Draws before the last one that replaces the whole band cannot show.
  std::size_t first = 0;
  // The search runs from the end to find the latest covering item. Drawing starts with that item
  // itself, or with the first one when nothing covers the band.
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
        // The target is copied so that the narrowed clip belongs to this band alone: clip rows
        // 10..40 in band 16..32 leave 16..32.
        t.clip = {d.clip.x, top, d.clip.w, bottom - top};
        d.stamp->draw(t, d.x, d.y, d.color);
        break;
      }
      case Kind::Fill: {
        const FillDraw& f = fills_[item.index];
        const int top = std::max(f.rect.y, y0), bottom = std::min(f.rect.y + f.rect.h, y1);
        for (int y = top; y < bottom; ++y) {
          // The pitch counts pixels, not bytes, as it is added to a 32-bit pointer.
          std::uint32_t* row = target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.pitch + f.rect.x;
          std::fill(row, row + f.rect.w, f.argb);
        }
        break;
      }
    }
  }
}

void DrawQueue::draw(BandWorkers* workers, int band_rows) {
  makeCopies(workers);
  if (items_.empty()) return;
  // Copies made just now may cover bands.
  for (Item& item : items_)
    if (item.kind == Kind::Stamp && item.covers.w == 0) {
      const StampDraw& d = stamps_[item.index];
      // The bitwise and is 255 only when all four channels are 255, so the stamp is drawn with
      // neither tint nor fading.
      const bool plain = (d.color.r & d.color.g & d.color.b & d.color.a) == 255;
      SDL_Rect box{d.x, d.y, d.stamp->width(), d.stamp->height()}, drawn{0, 0, 0, 0};
      if (plain && d.stamp->opaque() && SDL_IntersectRect(&d.clip, &box, &drawn)) item.covers = drawn;
    }
  if (target_.pixels && target_.height > 0) {
    band_rows = std::max(1, band_rows);
    // Rounds up: 100 rows in bands of 16 give 115 / 16 = 7 bands, the last with rows 96..100.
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
  makes_.clear();
  items_.clear();
  quads_.clear();
  stamps_.clear();
  fills_.clear();
  area_ = 0;
}

}  // namespace eng::raster
