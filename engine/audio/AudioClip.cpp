/*
 * Turns WAV and Ogg Vorbis files into float samples between -1 and 1, shares them between users,
 * and writes 16-bit WAV files. A clip either owns its samples from the start or knows its length
 * from a header and decodes when pcm or prefetch asks. Samples decoded that way go into a cache
 * with a byte budget while the clip keeps a weak reference, so evicted samples are decoded again
 * on the next request. Loading by path uses a second cache, which remembers clips and failures.
 * Where a clip's lock and the sample cache's are held together, the clip's is taken first.
 */
#include "engine/audio/AudioClip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Workers.h"

namespace eng {

namespace fs = std::filesystem;

// Takes interleaved samples and drops an incomplete last frame: 7 floats in 2 channels give 3
// frames and keep 6 floats. A channel count below 1 becomes 1, so the division is always defined.
AudioClip::AudioClip(std::string name, int frequency, int channels, std::vector<float> samples)
    : name_(std::move(name)), frequency_(frequency), channels_(std::max(channels, 1)) {
  frames_ = static_cast<std::int64_t>(samples.size() / static_cast<std::size_t>(channels_));
  samples.resize(static_cast<std::size_t>(frames_ * channels_));
  owned_ = std::make_shared<const Pcm>(std::move(samples));
  end_ = static_cast<double>(frames_);
}

// Makes a clip known by its header alone. owned_ stays empty, which is what sends pcm to the file
// for the samples.
AudioClip::AudioClip(std::string name, int frequency, int channels, std::int64_t frames, std::filesystem::path file)
    : name_(std::move(name)),
      frequency_(frequency),
      channels_(std::max(channels, 1)),
      frames_(std::max<std::int64_t>(frames, 0)),
      end_(static_cast<double>(frames_)),
      file_(std::move(file)) {}

// Sets an end that may fall between two frames. 44101 frames stated at 44100 Hz for a clip kept at
// 22050 Hz give 22050.5, while frames_ stays a whole number.
bool AudioClip::setStatedLength(std::int64_t frames, std::int64_t rate) {
  if (frames <= 0 || rate < 1000 || rate > 384000 || frequency_ <= 0 || frames > (std::int64_t{1} << 40)) return false;
  // Exact whenever the rates divide (44.1 kHz stated, 22.05 kHz kept: half of a whole number).
  const double end = static_cast<double>(frames) * frequency_ / static_cast<double>(rate);
  // Resampling rounds to whole frames, so up to one frame of difference is accepted. On a refusal
  // end_ keeps the value it had.
  if (std::fabs(end - static_cast<double>(frames_)) > 1.0) return false;
  end_ = end;
  return true;
}

// ---------------------------------------------------------------- decoded samples

// A decode that has been asked for: whoever claims it first (a worker, or a thread that needs the
// samples before a worker got to it) runs it; the others wait for it.
struct PendingDecode {
  // Guards done and pcm. claimed is atomic instead, so that a claim can be tried without this
  // lock.
  std::mutex mutex;
  std::condition_variable cv;
  std::atomic<bool> claimed{false};
  bool done = false;
  AudioClip::PcmRef pcm;
};

namespace {

// 8 MiB holds 2097152 floats, about 23.8 seconds of stereo at 44.1 kHz.
constexpr std::size_t kDefaultSampleBudget = 8u << 20;  // a story's clips without decoding one twice

// Decoded samples of file clips, most recently used first. An entry leaves when the budget is
// exceeded and only the cache still holds it; a clip playing keeps its samples through its voice.
struct SampleCache {
  // The size is stored with the samples so that eviction subtracts exactly what insert added.
  struct Entry {
    AudioClip::PcmRef pcm;
    std::size_t bytes;
  };
  std::mutex mutex;
  std::list<Entry> lru;
  // Points into lru. List iterators survive a splice and the erasure of other entries, so these
  // stay valid while entries move. The entry's own reference keeps the key's address from being
  // reused.
  std::unordered_map<const AudioClip::Pcm*, std::list<Entry>::iterator> index;
  std::size_t bytes = 0;
  std::size_t peak = 0;
  std::size_t budget = kDefaultSampleBudget;
  std::atomic<std::size_t> decodes{0};

  // The caller holds the mutex. Walks from the least recently used entry towards the front and
  // stops as soon as the total fits. Entries in use are stepped over, so bytes can stay above the
  // budget until a later trim.
  void trim() {
    for (auto it = lru.end(); bytes > budget && it != lru.begin();) {
      --it;
      if (it->pcm.use_count() > 1) continue;  // in use
      bytes -= it->bytes;
      index.erase(it->pcm.get());
      // erase returns the entry behind the removed one, so the next decrement lands on the next
      // more recent entry.
      it = lru.erase(it);
    }
  }
  // The caller's own reference makes the use count at least 2, so the trim below cannot evict the
  // samples being added, even when they alone exceed the budget.
  void insert(const AudioClip::PcmRef& pcm) {
    std::lock_guard lock(mutex);
    if (index.contains(pcm.get())) return;
    std::size_t size = pcm->size() * sizeof(float);
    lru.push_front({pcm, size});
    index[pcm.get()] = lru.begin();
    bytes += size;
    trim();
    // Taken after the trim, so the peak leaves out the moment when the new samples and the evicted
    // ones were both counted.
    peak = std::max(peak, bytes);
  }
  // Samples that are alive but no longer in the cache, for example after clear, are not put back;
  // the call then does nothing.
  void touch(const AudioClip::Pcm* pcm) {
    std::lock_guard lock(mutex);
    if (auto it = index.find(pcm); it != index.end()) lru.splice(lru.begin(), lru, it->second);
  }
  // Drops the cache's references only: samples held elsewhere live on but are no longer counted.
  // The peak and the decode count are kept.
  void clear() {
    std::lock_guard lock(mutex);
    lru.clear();
    index.clear();
    bytes = 0;
  }
};
SampleCache& sampleCache() {
  static SampleCache c;
  return c;
}

// Decodes without holding the lock, then publishes the result. Setting done under the mutex
// matters: a waiter that has just tested it cannot miss the notification before it falls asleep.
void runDecode(const AudioClip& clip, PendingDecode& pending, AudioClip::PcmRef (AudioClip::*decode)() const) {
  AudioClip::PcmRef pcm = (clip.*decode)();
  {
    std::lock_guard lock(pending.mutex);
    pending.pcm = pcm;
    pending.done = true;
  }
  pending.cv.notify_all();
}

}  // namespace

// Decodes the whole file into a temporary clip and takes over its samples. It returns samples of
// the announced size even when loading fails, so callers of pcm need no error path.
AudioClip::PcmRef AudioClip::decodeFile() const {
  std::string error;
  std::shared_ptr<AudioClip> full = loadFile(file_, &error);
  // Counts attempts, so a decode that failed and was replaced by silence is included.
  sampleCache().decodes.fetch_add(1, std::memory_order_relaxed);
  const std::size_t want = static_cast<std::size_t>(frames_ * channels_);
  PcmRef pcm = full ? full->owned_ : nullptr;
  if (!pcm || pcm->size() != want || full->channels() != channels_) {
    // The length the header gave is the one every caller was told: keep it, silent where the data end.
    log::warning("AudioClip: " + name_ + ": " + (full ? "the decoded length differs from the header's" : error) +
                 "; playing " + std::to_string(frames_) + " frames");
    // With 1000 stereo frames announced and 900 decoded, want is 2000: 1800 floats are copied and
    // the last 200 stay zero. A longer decode is cut to want, and a different channel count gives
    // silence throughout.
    auto fixed = std::make_shared<Pcm>(want, 0.0f);
    if (pcm && full->channels() == channels_) std::copy_n(pcm->begin(), std::min(want, pcm->size()), fixed->begin());
    pcm = std::move(fixed);
  }
  sampleCache().insert(pcm);
  {
    // Both change under one lock, so another thread finds either the pending decode or the
    // finished samples. Clearing pending_ lets a new decode start once these samples have been
    // evicted.
    std::lock_guard lock(mutex_);
    weak_ = pcm;
    pending_.reset();
  }
  return pcm;
}

// Returns samples already in memory, or else joins the pending decode, creating it if needed. The
// call blocks until the decode is done, either by running it here or by waiting for the thread
// that does.
AudioClip::PcmRef AudioClip::pcm() const {
  if (owned_) return owned_;
  std::shared_ptr<PendingDecode> pending;
  {
    std::lock_guard lock(mutex_);
    if (auto p = weak_.lock()) {
      // Takes the cache's lock inside the clip's. decodeFile has released the cache's lock before
      // it takes mutex_, so the two are not nested the other way round.
      sampleCache().touch(p.get());
      return p;
    }
    if (!pending_) pending_ = std::make_shared<PendingDecode>();
    pending = pending_;
  }
  // exchange returns the old value, so exactly one thread sees false and decodes. A job still
  // queued for the same decode then finds it claimed and returns.
  if (!pending->claimed.exchange(true)) {
    runDecode(*this, *pending, &AudioClip::decodeFile);
  } else {
    std::unique_lock lock(pending->mutex);
    pending->cv.wait(lock, [&] { return pending->done; });
  }
  // Needs no lock: this thread either wrote the value itself or saw done under the mutex, and pcm
  // is not written again after that.
  return pending->pcm;
}

// Queues a decode without waiting for it. Nothing is queued when the samples are in memory or the
// decode is already running.
void AudioClip::prefetch(bool urgent) const {
  if (owned_ || streamed_) return;  // a streamed clip decodes its pieces when a voice plays it
  // The job holds this reference, so the clip outlives its last user until the job has run.
  auto self = weak_from_this().lock();
  if (!self) return;  // not shared: decoded when needed
  std::shared_ptr<PendingDecode> pending;
  {
    std::lock_guard lock(mutex_);
    if (!weak_.expired()) return;
    // Already asked for: an urgent need still moves it ahead (whichever job claims it first decodes).
    if (pending_ && !urgent) return;
    if (!pending_) pending_ = std::make_shared<PendingDecode>();
    pending = pending_;
  }
  // Just a shortcut. The claim can still be lost between here and the job's start, and the
  // exchange inside the job settles that.
  if (pending->claimed.load()) return;  // being decoded
  auto job = [self, pending] {
    if (!pending->claimed.exchange(true)) runDecode(*self, *pending, &AudioClip::decodeFile);
  };
  if (urgent) Workers::submitUrgent(std::move(job));
  else Workers::submit(std::move(job));
}

// For a clip read from a file the answer can go back to false, once the samples have left the
// cache and no one holds them.
bool AudioClip::decoded() const {
  if (owned_) return true;
  std::lock_guard lock(mutex_);
  return !weak_.expired();
}

// A smaller budget takes effect at once, except for samples still in use.
void AudioClips::setSampleBudget(std::size_t bytes) {
  auto& c = sampleCache();
  std::lock_guard lock(c.mutex);
  c.budget = bytes;
  c.trim();
}
std::size_t AudioClips::sampleBudget() {
  std::lock_guard lock(sampleCache().mutex);
  return sampleCache().budget;
}
std::size_t AudioClips::cachedSampleBytes() {
  std::lock_guard lock(sampleCache().mutex);
  return sampleCache().bytes;
}
std::size_t AudioClips::decodeCount() { return sampleCache().decodes.load(); }
std::size_t AudioClips::peakSampleBytes() {
  std::lock_guard lock(sampleCache().mutex);
  return sampleCache().peak;
}

namespace {
// Read when a clip is first loaded. A later change does not alter clips that are already in the
// cache.
std::atomic<double> stream_seconds{10.0};
}
void AudioClips::setStreamSeconds(double seconds) { stream_seconds.store(seconds); }
double AudioClips::streamSeconds() { return stream_seconds.load(); }

// ---------------------------------------------------------------- WAV

namespace {

// Builds the value byte by byte, so neither the alignment of p nor the machine's byte order
// matters.
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Stores the text if the caller asked for it. Functions that return a pointer ignore the result
// and return nullptr themselves.
bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

// Walks the chunks first and converts afterwards, so "fmt " and "data" may come in either order
// and unknown chunks are skipped. When a kind of chunk appears twice, the later one wins.
std::shared_ptr<AudioClip> AudioClip::decodeWav(std::span<const std::uint8_t> bytes, std::string name, std::string* error) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    fail(error, "not a RIFF/WAVE file");
    return nullptr;
  }
  int format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  const std::uint8_t* data = nullptr;
  std::size_t data_size = 0;
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + pos;
    std::uint32_t size = le32(chunk + 4);
    std::size_t body = pos + 8;
    std::size_t avail = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) {
        fail(error, "broken fmt chunk");
        return nullptr;
      }
      const std::uint8_t* f = bytes.data() + body;
      format = le16(f);
      channels = le16(f + 2);
      rate = le32(f + 4);
      bits = le16(f + 14);
      if (format == 0xFFFE && size >= 40 && avail >= 40) format = le16(f + 24);  // extensible: sub-format
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = bytes.data() + body;
      data_size = std::min<std::size_t>(size, avail);  // a cut-off file keeps what it has
    }
    // Chunks are padded to an even size, and the padding is not part of the stated one: a 5-byte
    // chunk at position 12 has its body at 20 and the next chunk at 26.
    std::size_t next = body + size + (size & 1u);
    // Stops when the position would wrap round or the chunk claims more than the whole file. A
    // cut-off data chunk has already been recorded by then.
    if (next <= pos || size > bytes.size()) break;
    pos = next;
  }
  if (format == 0) {
    fail(error, "no fmt chunk");
    return nullptr;
  }
  if (!data) {
    fail(error, "no data chunk");
    return nullptr;
  }
  if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000) {
    fail(error, "unsupported layout: " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz");
    return nullptr;
  }
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool flt = format == 3 && (bits == 32 || bits == 64);
  if (!pcm && !flt) {
    fail(error, "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits) + " bits");
    return nullptr;
  }
  std::size_t bytes_per = static_cast<std::size_t>(bits / 8);
  std::size_t count = data_size / bytes_per;
  // Keeps whole frames only: 10 bytes of 16-bit stereo are 5 samples, of which 4 are used.
  count -= count % static_cast<std::size_t>(channels);
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* s = data + i * bytes_per;
    float v = 0;
    if (flt && bits == 32) {
      std::uint32_t u = le32(s);
      std::memcpy(&v, &u, 4);
    } else if (flt) {
      std::uint64_t u = static_cast<std::uint64_t>(le32(s)) | (static_cast<std::uint64_t>(le32(s + 4)) << 32);
      double d;
      std::memcpy(&d, &u, 8);
      v = static_cast<float>(d);
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
      // becomes about 0.992.
      v = (static_cast<int>(s[0]) - 128) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<std::int16_t>(le16(s)) / 32768.0f;
    } else if (bits == 24) {
      // Puts the three bytes at the top of a 32-bit value so that the shift back down spreads the
      // sign: FF FF FF becomes FFFFFF00 and then -1.
      std::int32_t x = static_cast<std::int32_t>((static_cast<std::uint32_t>(s[0]) << 8) | (static_cast<std::uint32_t>(s[1]) << 16) |
                                                 (static_cast<std::uint32_t>(s[2]) << 24)) >> 8;
      v = static_cast<float>(x) / 8388608.0f;
    } else {
      // Divides as double because a float cannot hold every 32-bit integer; the value is rounded
      // once, at the end.
      v = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(le32(s))) / 2147483648.0);
    }
    // clamp would let NaN through. Infinities become silence too, not full volume.
    if (!std::isfinite(v)) v = 0;
    out[i] = std::clamp(v, -1.0f, 1.0f);
  }
  return std::make_shared<AudioClip>(std::move(name), static_cast<int>(rate), channels, std::move(out));
}

// ---------------------------------------------------------------- OGG

namespace {

// pos never passes bytes.size(): memRead limits each read and memSeek refuses targets outside. The
// subtraction in memRead relies on this.
struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};

std::size_t memRead(void* ptr, std::size_t size, std::size_t nmemb, void* source) {
  auto* r = static_cast<MemoryReader*>(source);
  std::size_t want = size * nmemb;
  std::size_t n = std::min(want, r->bytes.size() - r->pos);
  if (n) std::memcpy(ptr, r->bytes.data() + r->pos, n);
  r->pos += n;
  return size ? n / size : 0;
}
// The end itself is a valid target, since the library seeks there to learn the size. A refused
// seek leaves the position unchanged.
int memSeek(void* source, ogg_int64_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->pos) : static_cast<ogg_int64_t>(r->bytes.size());
  ogg_int64_t p = base + offset;
  if (p < 0 || p > static_cast<ogg_int64_t>(r->bytes.size())) return -1;
  r->pos = static_cast<std::size_t>(p);
  return 0;
}
long memTell(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->pos); }

// "CLIPLENGTH=<frames>/<rate>" (the key in any case): the length a file states at another rate.
bool statedLength(std::string_view comment, std::int64_t& frames, std::int64_t& rate) {
  // Written in capitals because only the comment's letters are converted before they are compared.
  constexpr std::string_view key = "CLIPLENGTH=";
  if (comment.size() <= key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(comment[i])) != key[i]) return false;
  std::string_view value = comment.substr(key.size());
  auto slash = value.find('/');
  if (slash == std::string_view::npos) return false;
  // Takes plain digits only, without sign or spaces. At most 15 of them keep the value below
  // 10^15, so the 64-bit sum cannot overflow.
  auto number = [](std::string_view digits, std::int64_t& out) {
    if (digits.empty() || digits.size() > 15) return false;
    out = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  return number(value.substr(0, slash), frames) && number(value.substr(slash + 1), rate);
}

// Comments of other kinds pass without a message; a warning is logged only when a length was read
// and refused. The 11 skipped in that message is the length of the key, so the two must change
// together.
void applyStatedLength(AudioClip& clip, std::string_view comment) {
  std::int64_t frames = 0, rate = 0;
  if (!statedLength(comment, frames, rate)) return;
  if (!clip.setStatedLength(frames, rate))
    log::warning("AudioClip: " + clip.name() + ": the stated length " + std::string(comment.substr(11)) +
                 " does not match the stream's; playing what it holds");
}

}  // namespace

// Decodes the whole stream from memory. Damage in the middle ends the loop but keeps the frames
// decoded so far.
std::shared_ptr<AudioClip> AudioClip::decodeOgg(std::span<const std::uint8_t> bytes, std::string name, std::string* error) {
  MemoryReader reader{bytes, 0};
  // There is no close function, because the bytes belong to the caller.
  ov_callbacks callbacks{memRead, memSeek, nullptr, memTell};
  OggVorbis_File vf;
  int rc = ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks);
  if (rc != 0) {
    fail(error, "not an Ogg Vorbis stream (code " + std::to_string(rc) + ")");
    return nullptr;
  }
  vorbis_info* info = ov_info(&vf, -1);
  if (!info || info->channels < 1 || info->channels > 8 || info->rate < 1000) {
    ov_clear(&vf);
    fail(error, "unsupported Ogg Vorbis layout");
    return nullptr;
  }
  int channels = info->channels;
  int rate = static_cast<int>(info->rate);
  ogg_int64_t total = ov_pcm_total(&vf, -1);
  std::vector<float> out;
  // The total only sizes the buffer in advance. The loop below decides the real length, so an
  // unknown total, reported as negative, does no harm.
  if (total > 0) out.reserve(static_cast<std::size_t>(total) * static_cast<std::size_t>(channels));
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n == OV_HOLE) continue;  // a gap in the data: keep going
    if (n < 0) {
      log::warning("AudioClip: " + name + ": Ogg stream is damaged; keeping what decoded");
      break;
    }
    if (n == 0) break;
    // A chained stream can change its channel count between sections. The clip keeps the first
    // count: a mono section in a stereo clip fills both sides, and surplus channels are dropped.
    vorbis_info* now = ov_info(&vf, section);
    int ch = now ? now->channels : channels;
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) out.push_back(std::clamp(pcm[std::min(c, ch - 1)][i], -1.0f, 1.0f));
  }
  // Copied here because ov_clear frees the originals, and applied later because the stated length
  // is checked against the finished clip's frames.
  std::vector<std::string> comments;
  if (vorbis_comment* vc = ov_comment(&vf, -1))
    for (int i = 0; i < vc->comments; ++i)
      if (vc->user_comments[i] && vc->comment_lengths[i] > 0)
        comments.emplace_back(vc->user_comments[i], static_cast<std::size_t>(vc->comment_lengths[i]));
  ov_clear(&vf);
  auto clip = std::make_shared<AudioClip>(std::move(name), rate, channels, std::move(out));
  for (const auto& c : comments) applyStatedLength(*clip, c);
  return clip;
}

// Reads the file into memory and picks the decoder by the extension, in any case, not by the
// content.
std::shared_ptr<AudioClip> AudioClip::loadFile(const fs::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fail(error, "cannot read " + file.string());
    return nullptr;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string ext = file.extension().string();
  // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string name = file.stem().string();
  if (ext == ".wav") return decodeWav(bytes, name, error);
  if (ext == ".ogg") return decodeOgg(bytes, name, error);
  fail(error, "not a clip file type: " + file.filename().string());
  return nullptr;
}

// ---------------------------------------------------------------- headers

namespace {

std::int64_t le64(const std::uint8_t* p) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32));
}

// An Ogg page header at `p` with `avail` bytes from there: its whole size, or 0 when it is not one.
std::size_t oggPageSize(const std::uint8_t* p, std::size_t avail) {
  // 27 bytes are the fixed part of a page header, and byte 4 is the format version, which must be
  // 0.
  if (avail < 27 || std::memcmp(p, "OggS", 4) != 0 || p[4] != 0) return 0;
  std::size_t segments = p[26];
  if (avail < 27 + segments) return 0;
  std::size_t body = 0;
  for (std::size_t i = 0; i < segments; ++i) body += p[27 + i];
  // The body may reach beyond avail, so callers compare the result with the bytes they have. Two
  // segments of 255 and 45 give 27 + 2 + 300 = 329.
  return 27 + segments + body;
}

// The comments of the comment header when it starts the page at `pos` and ends on it (always so
// for the few short comments our clips carry); none otherwise.
std::vector<std::string> oggComments(std::span<const std::uint8_t> head, std::size_t pos) {
  std::vector<std::string> out;
  if (pos >= head.size()) return out;
  const std::uint8_t* p = head.data() + pos;
  const std::size_t avail = head.size() - pos;
  const std::size_t page = oggPageSize(p, avail);
  if (page == 0 || page > avail || (p[5] & 0x01) != 0) return out;  // no whole page, or a continued packet
  const std::size_t segments = p[26];
  std::size_t length = 0;
  bool complete = false;
  for (std::size_t i = 0; i < segments && !complete; ++i) {
    length += p[27 + i];
    // A segment shorter than 255 ends the packet: lengths 255 and 45 make one packet of 300 bytes.
    complete = p[27 + i] < 255;
  }
  if (!complete) return out;
  const std::uint8_t* packet = p + 27 + segments;
  // The smallest comment header is the type byte and "vorbis", 7 bytes, plus two 4-byte numbers:
  // the vendor text's length and the comment count.
  if (length < 7 + 8 || packet[0] != 3 || std::memcmp(packet + 1, "vorbis", 6) != 0) return out;
  std::size_t at = 7;
  // Reads the next number and moves on, keeping at within length. The subtractions from length
  // below therefore cannot wrap round.
  auto field = [&](std::uint32_t& v) {
    if (at + 4 > length) return false;
    v = le32(packet + at);
    at += 4;
    return true;
  };
  std::uint32_t vendor = 0, count = 0;
  if (!field(vendor) || vendor > length - at) return out;
  at += vendor;
  if (!field(count)) return out;
  for (std::uint32_t i = 0; i < count && i < 256; ++i) {
    std::uint32_t n = 0;
    // A comment that does not fit ends the list; those read before it are still returned.
    if (!field(n) || n > length - at) break;
    out.emplace_back(reinterpret_cast<const char*>(packet + at), n);
    at += n;
  }
  return out;
}

// Builds a clip without decoding audio: channels and rate come from the first page, the length
// from the last. Every doubt is reported as a failure, after which AudioClips::load decodes the
// whole file instead.
std::shared_ptr<AudioClip> oggHeader(const fs::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) {
    fail(error, "cannot read " + file.string());
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(in.tellg());
  // The first page holds the identification header (channels, rate), the next one starts with the
  // comments, the last one (a page is at most 65307 bytes) ends with the total length. A short file
  // (a voice line) is read once, whole; a longer one at its two ends.
  constexpr std::size_t kHeadBytes = 16384, kTailBytes = 65536 + 4096;
  // Up to 86016 bytes the file is read whole. Above that the two ends cannot overlap, and the
  // offset of the tail stays positive.
  const std::size_t head_size = size <= kHeadBytes + kTailBytes ? size : kHeadBytes;
  std::unique_ptr<std::uint8_t[]> head_bytes(new std::uint8_t[std::max<std::size_t>(head_size, 1)]);
  const std::span<const std::uint8_t> head(head_bytes.get(), head_size);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(head_bytes.get()), static_cast<std::streamsize>(head.size()));
  if (!in) {
    fail(error, "cannot read " + file.string());
    return nullptr;
  }
  std::size_t first = oggPageSize(head.data(), head.size());
  // Bit 0x02 marks the first page of a stream.
  if (first == 0 || (head[5] & 0x02) == 0 || first > head.size()) {
    fail(error, "not an Ogg Vorbis stream");
    return nullptr;
  }
  // The packet starts after the fixed header and the segment table, whose length is in byte 26.
  const std::uint8_t* id = head.data() + 27 + head[26];
  std::size_t id_len = first - (27 + head[26]);
  if (id_len < 30 || id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0 || le32(id + 7) != 0) {
    fail(error, "not an Ogg Vorbis stream");
    return nullptr;
  }
  const int channels = id[11];
  const auto rate = static_cast<std::int64_t>(le32(id + 12));
  const std::uint32_t serial = le32(head.data() + 14);
  if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000) {
    fail(error, "unsupported Ogg Vorbis layout");
    return nullptr;
  }
  // The last page (end of stream, same serial, ending the file) holds the total length.
  std::unique_ptr<std::uint8_t[]> tail_bytes;
  std::span<const std::uint8_t> tail = head;
  if (head.size() < size) {
    tail_bytes.reset(new std::uint8_t[kTailBytes]);
    in.seekg(static_cast<std::streamoff>(size - kTailBytes));
    in.read(reinterpret_cast<char*>(tail_bytes.get()), static_cast<std::streamsize>(kTailBytes));
    if (!in) {
      fail(error, "cannot read " + file.string());
      return nullptr;
    }
    tail = std::span<const std::uint8_t>(tail_bytes.get(), kTailBytes);
  }
  // Searches backwards from the last place where a 27-byte header fits: with 100 bytes the first
  // position tried is 73. Fewer than 27 bytes skip the loop.
  for (std::size_t pos = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; pos-- > 0;) {
    const std::uint8_t* p = tail.data() + pos;
    std::size_t page = oggPageSize(p, tail.size() - pos);
    // "OggS" can also occur inside audio data, so only a page that ends exactly at the end of the
    // file counts.
    if (page == 0 || pos + page != tail.size()) continue;
    if ((p[5] & 0x04) == 0 || le32(p + 14) != serial) break;  // cut off, or another stream at the end
    std::int64_t granule = le64(p + 6);
    // A page on which no packet ends carries -1 here, so it tells no length.
    if (granule < 0) break;
    // No real stream is below half a kilobit per second: a longer claim is a broken header, and the
    // clip is then decoded whole instead (padding it to the claim could ask for gigabytes).
    const std::int64_t most_seconds = static_cast<std::int64_t>(size / 62) + 1;
    // For a file of 620000 bytes the limit is 620000 / 62 + 1 = 10001 seconds.
    if (granule / rate > most_seconds) {
      fail(error, "the stream claims a length its file cannot hold");
      return nullptr;
    }
    auto clip = std::make_shared<AudioClip>(file.stem().string(), static_cast<int>(rate), channels, granule, file);
    for (const auto& c : oggComments(head, first)) applyStatedLength(*clip, c);
    return clip;
  }
  fail(error, "the stream's length is not in its last page");
  return nullptr;
}

}  // namespace

// Gives a clip whose length is known. An Ogg clip comes back without samples and a WAV clip with
// them, so decoded is already true for the latter.
std::shared_ptr<AudioClip> AudioClip::readHeader(const fs::path& file, std::string* error) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".ogg") return oggHeader(file, error);
  if (ext == ".wav") {
    // Plain samples after a short header: read as they are (the game ships Ogg Vorbis clips).
    return loadFile(file, error);
  }
  fail(error, "not a clip file type: " + file.filename().string());
  return nullptr;
}

// ---------------------------------------------------------------- cache

namespace {

// The mutex guards both maps. std::less<> lets them be searched with a string_view without
// building a string first.
struct ClipCache {
  std::mutex mutex;
  std::map<std::string, AudioClipRef, std::less<>> clips;
  // Being present is what counts, not the value. A path listed here fails at once until
  // clearCache, even if its file turns up meanwhile.
  std::map<std::string, bool, std::less<>> failed;  // logged once
};
ClipCache& cache() {
  static ClipCache c;
  return c;
}

bool isClipExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".wav" || ext == ".ogg";
}

}  // namespace

// Looks in both maps, then reads the file without holding the lock, so a slow load does not hold
// up requests for other paths.
AudioClipRef AudioClips::load(std::string_view path) {
  auto& c = cache();
  {
    std::lock_guard lock(c.mutex);
    if (auto it = c.clips.find(path); it != c.clips.end()) return it->second;
    if (c.failed.contains(path)) return nullptr;
  }
  auto file = Resources::find(path, {".ogg", ".wav"});
  std::string error;
  std::shared_ptr<AudioClip> clip;
  if (!file) {
    error = "no clip resource";
  } else {
    // Known by its header; a file whose header does not tell its length is decoded at once.
    clip = AudioClip::readHeader(*file, &error);
    if (!clip) clip = AudioClip::loadFile(*file, &error);
    // Long clips known by their header play from the file a piece at a time.
    else if (!clip->decoded() && clip->length() > AudioClips::streamSeconds()) clip->streamed_ = true;
  }
  std::lock_guard lock(c.mutex);
  if (!clip) {
    log::error("AudioClips: cannot load \"" + std::string(path) + "\": " + error);
    c.failed.emplace(std::string(path), true);
    return nullptr;
  }
  // The clip enters the map with streamed_ already settled.
  c.clips.emplace(std::string(path), clip);
  return clip;
}

// Collects the resource paths first and loads them afterwards. The map sorts them, so the result
// is in path order whatever order the directories are listed in; clips that fail to load are left
// out.
std::vector<AudioClipRef> AudioClips::loadFolder(std::string_view folder, bool recursive) {
  std::string base(folder);
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Every file under the folder in every root; an earlier root hides the same path in a later one.
  std::map<std::string, fs::path> clips;   // resource path (no extension) -> file
  std::map<std::string, fs::path> others;  // relative file name -> file
  for (const auto& root : Resources::roots()) {
    std::error_code ec;
    fs::path dir = root / base;
    // A root without this folder is normal and is passed over.
    if (!fs::is_directory(dir, ec)) continue;
    auto visit = [&](const fs::directory_entry& entry) {
      std::error_code ec2;
      if (!entry.is_regular_file(ec2)) return;
      fs::path rel = entry.path().lexically_relative(dir);
      if (isClipExtension(rel)) {
        std::string key = (rel.parent_path() / rel.stem()).generic_string();
        // For the folder "Sounds" the file a/b.ogg becomes "Sounds/a/b". emplace keeps the first
        // entry, which is what gives earlier roots priority, and a b.wav beside it shares the same
        // key.
        clips.emplace(base.empty() ? key : base + "/" + key, entry.path());
      } else {
        others.emplace(rel.generic_string(), entry.path());
      }
    };
    if (recursive) {
      for (const auto& entry : fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec)) visit(entry);
    } else {
      for (const auto& entry : fs::directory_iterator(dir, ec)) visit(entry);
    }
  }
  for (auto& [name, p] : others) log::info("AudioClips: " + base + "/" + name + " is not a clip; skipped");
  std::vector<AudioClipRef> out;
  // load finds the file again from the resource path, so these clips share cache entries with
  // clips requested singly.
  for (auto& [path, p] : clips)
    if (auto clip = load(path)) out.push_back(std::move(clip));
  return out;
}

// Clips still held elsewhere stay usable and decode again when needed, but a new load of the same
// path makes a new clip.
void AudioClips::clearCache() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.clips.clear();
  c.failed.clear();
  sampleCache().clear();
}

std::size_t AudioClips::cachedCount() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  return c.clips.size();
}

// Walks a JSON tree and prefetches the clips its strings name, following templates. Returns the
// number of clips handed to prefetch, not of finished decodes.
std::size_t AudioClips::prefetchNamedIn(const nlohmann::json& tree, const std::function<AudioClipRef(const std::string&)>& lookup) {
  if (!AudioMixer::instance().mixing()) return 0;  // nothing is heard: nothing is decoded
  std::size_t started = 0;
  std::set<const AudioClip*> seen;
  std::set<std::string> templates_seen;
  auto take = [&](const AudioClipRef& clip) {
    // The insertion comes last, so only clips that still need decoding are remembered, and each is
    // counted once however often it is named.
    if (!clip || clip->streamed() || clip->decoded() || !seen.insert(clip.get()).second) return;
    clip->prefetch();
    ++started;
  };
  std::function<void(const nlohmann::json&, int)> walk = [&](const nlohmann::json& j, int depth) {
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "template" && it->is_string()) {
          // depth counts nested templates, not JSON levels. Together with the set of names already
          // visited it ends templates that include each other.
          if (depth < 8 && templates_seen.insert(it->get<std::string>()).second)
            if (auto t = Resources::loadTemplate(it->get<std::string>())) walk(t->tree(), depth + 1);
          continue;
        }
        // Object names, paths, references and types never name clips.
        if (key == "ref" || key == "path" || key == "name" || key == "type") continue;
        walk(*it, depth);
      }
    } else if (j.is_array()) {
      for (const auto& v : j) walk(v, depth);
    } else if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      // Long texts are not tried as clip names, which saves a lookup for each.
      if (s.empty() || s.size() > 200) return;
      if (s.rfind("Sounds/", 0) == 0) {
        // The file is checked first because load would log an error and remember a failure for a
        // string that is not a clip.
        if (Resources::find(s, {".ogg", ".wav"})) take(load(s));
      } else if (lookup) {
        take(lookup(s));
      }
    }
  };
  walk(tree, 0);
  return started;
}

// A missing clip is reported to the context and leaves out empty, yet the read succeeds. Only a
// value that is neither null nor a string returns false.
bool FieldCodec<AudioClipRef>::read(const nlohmann::json& j, AudioClipRef& out, LoadContext& ctx) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  if (!j.is_string()) return false;
  out = AudioClips::load(j.get<std::string>());
  if (!out) ctx.problem("clip \"" + j.get<std::string>() + "\" is missing");
  // A clip the scene names is decoded while the scene loads.
  else if (AudioMixer::instance().mixing()) out->prefetch();
  return true;
}

// ---------------------------------------------------------------- WAV output

namespace {
// Writes the low byte first on any machine, as WAV requires.
void put32(std::FILE* f, std::uint32_t v) {
  std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                       static_cast<std::uint8_t>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
void put16(std::FILE* f, std::uint16_t v) {
  std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
}  // namespace

// Closing fills in the sizes in the header, so a writer that just goes out of scope still leaves a
// complete file.
WavWriter::~WavWriter() { close(); }

// Finishes a file that is still open, then writes a 44-byte header whose sizes are those of an
// empty recording until close corrects them.
bool WavWriter::open(const fs::path& file, int frequency, int channels) {
  close();
  file_ = std::fopen(file.string().c_str(), "wb");
  if (!file_) {
    log::error("WavWriter: cannot write " + file.string());
    return false;
  }
  channels_ = std::max(channels, 1);
  frequency_ = frequency;
  frames_ = 0;
  std::fwrite("RIFF", 1, 4, file_);
  // Counts what follows this field when there are no samples: 4 for "WAVE", 24 for the fmt chunk
  // and 8 for the data chunk's header.
  put32(file_, 36);
  std::fwrite("WAVEfmt ", 1, 8, file_);
  put32(file_, 16);
  put16(file_, 1);
  put16(file_, static_cast<std::uint16_t>(channels_));
  put32(file_, static_cast<std::uint32_t>(frequency_));
  // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400.
  put32(file_, static_cast<std::uint32_t>(frequency_ * channels_ * 2));
  put16(file_, static_cast<std::uint16_t>(channels_ * 2));
  put16(file_, 16);
  std::fwrite("data", 1, 4, file_);
  put32(file_, 0);
  return true;
}

// Expects interleaved samples in whole frames, because frames_ is rounded down on each call: 3
// stereo samples would write 6 bytes but count one frame. Without an open file it does nothing.
void WavWriter::write(std::span<const float> samples) {
  if (!file_) return;
  std::vector<std::uint8_t> buf(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 keeps 1.0 within 16 bits. decodeWav divides by 32768, so 1.0 comes back as
    // about 0.99997.
    auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
    buf[2 * i] = static_cast<std::uint8_t>(s & 0xFF);
    buf[2 * i + 1] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
  }
  std::fwrite(buf.data(), 1, buf.size(), file_);
  frames_ += static_cast<std::int64_t>(samples.size() / static_cast<std::size_t>(channels_));
}

// Goes back and writes the two sizes: 100 stereo frames give 400 data bytes at offset 40 and 436
// at offset 4. Clearing file_ makes a second call harmless.
void WavWriter::close() {
  if (!file_) return;
  auto data_bytes = static_cast<std::uint32_t>(frames_ * channels_ * 2);
  std::fseek(file_, 4, SEEK_SET);
  put32(file_, 36 + data_bytes);
  std::fseek(file_, 40, SEEK_SET);
  put32(file_, data_bytes);
  std::fclose(file_);
  file_ = nullptr;
}

bool WavWriter::writeFile(const fs::path& file, int frequency, int channels, std::span<const float> samples) {
  WavWriter w;
  if (!w.open(file, frequency, channels)) return false;
  w.write(samples);
  w.close();
  return true;
}

}  // namespace eng
