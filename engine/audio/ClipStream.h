#pragma once
// A long clip played from its file a piece at a time. Worker jobs decode the pieces ahead of the
// mixer into a small ring; the mixer reads them in order and lets them go behind it. At the clip's
// end the ring carries on from its start, so a loop joins without a gap (and a voice that turns its
// loop on late still finds the start waiting). One stream per playing voice; main thread only,
// except for the jobs it starts itself.
//
//   auto stream = eng::ClipStream::open(clip, 0);
//   const float* values = stream->at(frame, /*commit=*/true, /*wait=*/false);   // nullptr: not yet
//   stream->release();   // after each mixed block: drop what is behind, decode more
//
// A live mix (a device) never waits: a piece not decoded in time is reported missing and plays
// silent, and the mixer restarts the stream where the voice has got to. A mix written to a file
// waits for its pieces, so the file is the same on every run. A file that breaks off before the
// length its header gave ends the stream there (`brokenAt()`).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace eng {

class ClipStream {
 public:
  // Frames per piece (default 4096) and pieces decoded ahead (default 8); for tests.
  static void setPieceFrames(std::int64_t frames);
  static void setRingPieces(int pieces);
  static std::int64_t pieceFrames();
  static int ringPieces();

  // Starts decoding `clip` (a file clip) from `frame` on the workers.
  static std::shared_ptr<ClipStream> open(AudioClipRef clip, std::int64_t frame);
  ~ClipStream();  // the running job (if any) finishes its piece and lets go
  ClipStream(const ClipStream&) = delete;
  ClipStream& operator=(const ClipStream&) = delete;

  const AudioClip* clip() const { return clip_.get(); }

  // The channel values of clip frame `frame`, which must not lie behind the last frame committed
  // (frames are read in playing order, through the loop seam). `commit` makes it the new reading
  // point and lets the pieces before it go. nullptr when it is not decoded yet (with `wait`, only
  // once it can no longer come: the file broke off before it). The values stay valid until the
  // next call.
  const float* at(std::int64_t frame, bool commit, bool wait);
  // Has more decoded when the ring has room (after each mixed block).
  void release();
  // Decodes from `frame` on, dropping what was decoded ahead (after a gap: the stream fell behind,
  // or the voice moved on without reading).
  void restartAt(std::int64_t frame);
  // Moves the reading point to `frame` without reading (a voice that advances unheard): keeps what
  // is decoded when it is there (with `wait`, waits for it), restarts otherwise. False when the
  // file broke off before it.
  bool skipTo(std::int64_t frame, bool wait);

  // Where the file's data ended before the header's length, -1 while they have not; and why.
  std::int64_t brokenAt() const;
  std::string brokenReason() const;
  // Missing pieces so far (the mixer logs the first).
  int starved() const { return starved_; }
  void noteStarved() { ++starved_; }

 private:
  struct Shared;
  // Decoded frames [start, start + count) of the clip.
  struct Piece {
    std::int64_t start = 0, count = 0;
    std::uint64_t generation = 0;
    std::vector<float> data;
  };
  explicit ClipStream(AudioClipRef clip);
  std::size_t pull();
  void dropBefore(std::size_t index);
  void requestFill();
  static void fill(const std::shared_ptr<Shared>& s);

  AudioClipRef clip_;
  std::shared_ptr<Shared> shared_;
  std::deque<Piece> window_;  // pieces taken from the ring, in playing order; the first holds the reading point
  int starved_ = 0;
};

}  // namespace eng
