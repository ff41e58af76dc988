#pragma once
// The pixel draws of a frame kept in their order and then drawn band by band: the target's rows are
// cut into bands of a few rows, and each band gets every draw that touches it, in order, clipped to
// its rows. Every draw works out each row from its own values alone, so a band drawn by itself gives
// exactly the pixels the whole frame drawn at once gives it; bands can then be drawn at the same
// time, by the thread that drew the frame and by helper threads.
//
// A band skips the draws before the last one that writes every pixel of it as it is (an opaque
// copy that covers the band's full width, or a fill): nothing of them could show.
//
// Copies (stamps) drawn in the frame can be made in the queue too, before its bands are drawn.
//
// Whatever a queued draw reads (an image's pixels, a stamp) must stay as it is until the queue is
// drawn; stamps are held by the queue.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/BandWorkers.h"
#include "engine/render/Raster.h"

namespace eng::raster {

class DrawQueue {
 public:
  static constexpr int kBandRows = 16;

  // The queue draws into one target at a time (each draw keeps its own clip rectangle): a draw into
  // another target than the queued ones must wait until they are drawn (see `sameTarget`).
  bool sameTarget(const Target& target) const;
  void quad(const Target& target, const QuadPlan& plan);
  void stamp(const Target& target, std::shared_ptr<const Stamp> stamp, int x, int y, SDL_Color color);
  // Writes `argb` into the rectangle (within the clip), as it is.
  void fill(const Target& target, SDL_Rect rect, std::uint32_t argb);
  // Makes a copy: draws a plan made for the stamp's own target into it and seals it. Copies are made
  // (side by side, pieces of big ones too) before the bands are drawn, so a copy queued here may be
  // drawn by a later `stamp` of the same queue.
  void make(std::shared_ptr<Stamp> stamp, const QuadPlan& plan);

  bool empty() const { return items_.empty() && makes_.empty(); }
  // About how many pixels the queued draws touch (to judge whether helpers are worth waking).
  std::int64_t area() const { return area_; }
  // Draws everything queued, band by band (on the helpers too, when given), and empties the queue.
  void draw(BandWorkers* workers, int band_rows = kBandRows);
  // Forgets the queued draws without drawing them.
  void clear();

 private:
  enum class Kind : std::uint8_t { Quad, Stamp, Fill };
  struct Item {
    Kind kind;
    std::uint32_t index;  // into the list of its kind
    int y0, y1;           // rows it may touch
    SDL_Rect covers;      // pixels it writes as they are, all of them opaque (or a fill); may be empty
  };
  struct StampDraw {
    std::shared_ptr<const Stamp> stamp;
    SDL_Rect clip;
    int x, y;
    SDL_Color color;
  };
  struct FillDraw {
    SDL_Rect rect;  // within the target and the clip
    std::uint32_t argb;
  };
  void drawBand(int y0, int y1) const;
  void makeCopies(BandWorkers* workers);
  void take(const Target& target);

  Target target_;
  std::vector<Item> items_;
  std::vector<QuadPlan> quads_;
  std::vector<StampDraw> stamps_;
  std::vector<FillDraw> fills_;
  struct Make {
    std::shared_ptr<Stamp> stamp;
    QuadPlan plan;
  };
  std::vector<Make> makes_;
  std::int64_t area_ = 0;
};

}  // namespace eng::raster
