#include "engine/audio/ClipStream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "engine/core/Workers.h"

namespace eng {

namespace {
std::atomic<std::int64_t> piece_frames{4096};
std::atomic<int> ring_pieces{8};
}  // namespace

void ClipStream::setPieceFrames(std::int64_t frames) { piece_frames.store(std::max<std::int64_t>(frames, 16)); }
void ClipStream::setRingPieces(int pieces) { ring_pieces.store(std::max(pieces, 2)); }
std::int64_t ClipStream::pieceFrames() { return piece_frames.load(); }
int ClipStream::ringPieces() { return ring_pieces.load(); }

// What the consumer and the decoding job share. The job's own part (the decoder and its position)
// is touched by one job at a time: a new job starts only after the last one said it is done.
struct ClipStream::Shared {
  std::filesystem::path file;
  int channels = 1;
  std::int64_t length = 0;  // frames the file holds by its header
  std::int64_t piece = 4096;
  int ring = 8;

  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Piece> ready;   // decoded, not yet taken by the consumer
  int in_flight = 0;         // pieces in `ready` and in the consumer's window
  bool busy = false;         // a job is queued or running
  bool closed = false;
  std::uint64_t generation = 0;
  std::int64_t seek = -1;    // where the next piece starts, after a (re)start
  std::int64_t broken_at = -1;
  std::string reason;

  // The job's.
  OggVorbis_File vf{};
  bool opened = false;
  std::int64_t pos = 0;

  ~Shared() {
    if (opened) ov_clear(&vf);
  }

  // Decodes the next piece; false (with `why`) when the data end or break before it is whole.
  bool decode(std::int64_t from, Piece& out, std::string& why) {
    if (!opened) {
      if (ov_fopen(file.string().c_str(), &vf) != 0) {
        why = "cannot open " + file.string();
        pos = std::max<std::int64_t>(from, 0);
        return false;
      }
      opened = true;
      if (from == 0) from = -1;  // already there
    }
    if (from >= 0) {
      if (ov_pcm_seek(&vf, from) != 0) {
        why = "cannot seek to frame " + std::to_string(from);
        pos = from;
        return false;
      }
      pos = from;
    }
    if (pos >= length) {  // the loop seam: carry on from the start
      if (ov_pcm_seek(&vf, 0) != 0) {
        why = "cannot go back to the start";
        return false;
      }
      pos = 0;
    }
    const std::int64_t want = std::min(piece, length - pos);
    out.start = pos;
    out.data.resize(static_cast<std::size_t>(want * channels));
    std::int64_t got = 0;
    while (got < want) {
      float** pcm = nullptr;
      int section = 0;
      long n = ov_read_float(&vf, &pcm, static_cast<int>(want - got), &section);
      if (n == OV_HOLE) continue;  // a gap in the data: keep going
      if (n <= 0) {
        why = n < 0 ? "the data are damaged" : "the data end early";
        break;
      }
      vorbis_info* info = ov_info(&vf, section);
      const int have = info ? std::max(info->channels, 1) : channels;
      float* dst = out.data.data() + got * channels;
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) *dst++ = std::clamp(pcm[std::min(c, have - 1)][i], -1.0f, 1.0f);
      got += n;
    }
    out.count = got;
    out.data.resize(static_cast<std::size_t>(got * channels));
    pos += got;
    return got == want;
  }
};

ClipStream::ClipStream(AudioClipRef clip) : clip_(std::move(clip)), shared_(std::make_shared<Shared>()) {
  shared_->file = clip_->file();
  shared_->channels = clip_->channels();
  shared_->length = clip_->samples();
  shared_->piece = pieceFrames();
  shared_->ring = ringPieces();
}

std::shared_ptr<ClipStream> ClipStream::open(AudioClipRef clip, std::int64_t frame) {
  if (!clip) return nullptr;
  std::shared_ptr<ClipStream> stream(new ClipStream(std::move(clip)));
  stream->shared_->seek = std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(stream->shared_->length - 1, 0));
  stream->requestFill();
  return stream;
}

ClipStream::~ClipStream() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
  }
  shared_->cv.notify_all();
}

void ClipStream::fill(const std::shared_ptr<Shared>& s) {
  std::unique_lock lock(s->mutex);
  while (!s->closed && s->broken_at < 0 && s->in_flight < s->ring) {
    const std::uint64_t generation = s->generation;
    const std::int64_t from = std::exchange(s->seek, -1);
    lock.unlock();
    Piece piece;
    std::string why;
    const bool whole = s->decode(from, piece, why);
    lock.lock();
    if (generation != s->generation) continue;  // restarted meanwhile: this piece is not wanted
    piece.generation = generation;
    if (piece.count > 0) {
      s->ready.push_back(std::move(piece));
      ++s->in_flight;
    }
    if (!whole) {
      s->broken_at = s->pos;
      s->reason = why;
    }
    s->cv.notify_all();
  }
  s->busy = false;
  s->cv.notify_all();
}

void ClipStream::requestFill() {
  std::shared_ptr<Shared> s = shared_;
  {
    std::lock_guard lock(s->mutex);
    if (s->busy || s->closed || s->broken_at >= 0 || s->in_flight >= s->ring) return;
    s->busy = true;
  }
  Workers::submitUrgent([s] { fill(s); });
}

std::size_t ClipStream::pull() {
  std::lock_guard lock(shared_->mutex);
  const std::size_t n = shared_->ready.size();
  while (!shared_->ready.empty()) {
    window_.push_back(std::move(shared_->ready.front()));
    shared_->ready.pop_front();
  }
  return n;
}

void ClipStream::dropBefore(std::size_t index) {
  window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(index));
  std::lock_guard lock(shared_->mutex);
  shared_->in_flight -= static_cast<int>(index);
}

const float* ClipStream::at(std::int64_t frame, bool commit, bool wait) {
  for (;;) {
    for (std::size_t i = 0; i < window_.size(); ++i) {
      const Piece& p = window_[i];
      if (frame >= p.start && frame < p.start + p.count) {
        const float* values = p.data.data() + (frame - p.start) * shared_->channels;
        if (commit && i > 0) dropBefore(i);  // the pieces behind the reading point are done with
        return values;
      }
    }
    if (pull() > 0) continue;
    bool full = false;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->broken_at >= 0) return nullptr;  // it will not come
      full = shared_->in_flight >= shared_->ring;
    }
    if (!wait) return nullptr;
    if (full) restartAt(frame);  // everything decoded lies before it (it was jumped to)
    requestFill();
    std::unique_lock lock(shared_->mutex);
    shared_->cv.wait(lock, [&] { return !shared_->ready.empty() || shared_->broken_at >= 0 || !shared_->busy; });
    if (shared_->ready.empty() && shared_->broken_at < 0) return nullptr;  // closed: nothing comes
  }
}

void ClipStream::release() { requestFill(); }

void ClipStream::restartAt(std::int64_t frame) {
  {
    std::lock_guard lock(shared_->mutex);
    ++shared_->generation;
    shared_->ready.clear();
    shared_->in_flight = 0;
    shared_->seek = std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(shared_->length - 1, 0));
    shared_->broken_at = -1;
    shared_->reason.clear();
  }
  window_.clear();
  requestFill();
}

bool ClipStream::skipTo(std::int64_t frame, bool wait) {
  if (at(frame, true, wait)) {
    requestFill();
    return true;
  }
  if (brokenAt() >= 0) return false;  // nothing more comes
  restartAt(frame);
  return true;
}

std::int64_t ClipStream::brokenAt() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->ready.empty() ? shared_->broken_at : -1;
}

std::string ClipStream::brokenReason() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->reason;
}

}  // namespace eng
