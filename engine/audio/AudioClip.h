#pragma once
// Sound clips from WAV or OGG (Vorbis), as interleaved 32-bit float samples.
//
//   auto clip = eng::AudioClips::load("Sounds/NonLanguage/Button - Click");   // cached
//   clip->length();                                                          // seconds
//
// A clip loaded from a file is known by its header first (rate, channels, exact length); its samples
// are decoded when first needed (`pcm()`), or ahead of that on a worker thread (`prefetch()`), and
// kept in a cache of bounded size that lets clips nobody plays go again. A long file clip (music) is
// streamed instead: each voice that plays it decodes it a piece at a time (ClipStream).
//
// A file may state its length at a finer rate than it stores ("CLIPLENGTH=161405/44100" in its
// comments: a voice line timed at 44.1 kHz and kept at the 22.05 kHz it was spoken at); the clip
// then lasts exactly that long, which may end inside its last stored frame.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentRegistry.h"

namespace eng {

class AudioClip : public std::enable_shared_from_this<AudioClip> {
 public:
  using Pcm = std::vector<float>;
  using PcmRef = std::shared_ptr<const Pcm>;

  // `samples` holds `frames × channels` values in -1..1, frame by frame.
  AudioClip(std::string name, int frequency, int channels, std::vector<float> samples);
  // A clip of this file whose header gave its layout and length; decoded on first need.
  AudioClip(std::string name, int frequency, int channels, std::int64_t frames, std::filesystem::path file);

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // Sample frames per channel.
  std::int64_t samples() const { return frames_; }
  // How long the clip plays, in its own frames: samples(), or the length its file states.
  double playFrames() const { return end_; }
  double length() const { return frequency_ > 0 ? end_ / frequency_ : 0.0; }
  // Takes the length a file states, `frames` at `rate`; refused (false, length unchanged) unless it
  // lies within one frame of samples().
  bool setStatedLength(std::int64_t frames, std::int64_t rate);
  // Played from its file a piece at a time rather than decoded whole (long file clips).
  bool streamed() const { return streamed_; }
  const std::filesystem::path& file() const { return file_; }
  // The samples (`samples() × channels()` values), decoding them now if nothing has yet; never null.
  // Thread-safe. Holding the reference keeps them in memory.
  PcmRef pcm() const;
  // Starts decoding on a worker thread unless the samples are in memory or on their way; `urgent`
  // puts the decode ahead of the jobs waiting (a voice that has just started mixes it next frame).
  void prefetch(bool urgent = false) const;
  // In memory now (made in code, or decoded and not let go since).
  bool decoded() const;
  // The value of channel `ch` at frame `frame` (0 outside the clip).
  float sample(std::int64_t frame, int ch) const {
    if (frame < 0 || frame >= frames_) return 0.0f;
    return (*pcm())[static_cast<std::size_t>(frame * channels_ + ch)];
  }
  // Layout and length from the file's header alone (a WAV file is read whole); nullptr with `error`
  // set when the file is not a clip or its length cannot be told without decoding it (a cut-off stream).
  static std::shared_ptr<AudioClip> readHeader(const std::filesystem::path& file, std::string* error = nullptr);

  // Decoders. `name` becomes the clip's name; nullopt with `error` set when the data are not a clip.
  static std::shared_ptr<AudioClip> decodeWav(std::span<const std::uint8_t> bytes, std::string name, std::string* error = nullptr);
  static std::shared_ptr<AudioClip> decodeOgg(std::span<const std::uint8_t> bytes, std::string name, std::string* error = nullptr);
  // By extension (".wav" / ".ogg"); the name is the file's stem.
  static std::shared_ptr<AudioClip> loadFile(const std::filesystem::path& file, std::string* error = nullptr);

 private:
  friend class AudioClips;
  PcmRef decodeFile() const;

  std::string name_;
  int frequency_ = 0;
  int channels_ = 0;
  std::int64_t frames_ = 0;
  double end_ = 0;              // playFrames()
  bool streamed_ = false;
  std::filesystem::path file_;  // empty: the samples were given
  PcmRef owned_;                // given samples: kept for the clip's life
  mutable std::mutex mutex_;
  mutable std::weak_ptr<const Pcm> weak_;  // decoded samples while anyone (the cache, a voice) holds them
  mutable std::shared_ptr<struct PendingDecode> pending_;
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

// Clips by resource path ("Sounds/NonLanguage/Button - Click"), decoded on first use and cached
// until the engine shuts down.
class AudioClips {
 public:
  // nullptr (logged) when there is no clip under the path or it cannot be decoded.
  static AudioClipRef load(std::string_view path);
  // Every clip under a resource folder (and its sub-folders unless `recursive` is false), sorted by
  // path; files that are not clips are skipped (logged) and so are clips that fail to decode.
  static std::vector<AudioClipRef> loadFolder(std::string_view folder, bool recursive = true);
  static void clearCache();
  static std::size_t cachedCount();

  // When the mix goes somewhere, starts decoding on the workers every clip a scene file (or any
  // object tree, through the templates it names) names: resource paths under "Sounds/", and the
  // strings `lookup` knows as clips (the sound framework's clip names). Returns how many it started.
  static std::size_t prefetchNamedIn(const nlohmann::json& tree,
                                     const std::function<AudioClipRef(const std::string&)>& lookup = nullptr);

  // Decoded samples kept for clips nobody is playing, in bytes (default 8 MB); clips beyond it go,
  // least recently used first, and are decoded again when next needed.
  static void setSampleBudget(std::size_t bytes);
  static std::size_t sampleBudget();
  static std::size_t cachedSampleBytes();
  // How many clip decodes ran (bench and tests).
  static std::size_t decodeCount();
  // The most sample bytes the cache held at once.
  static std::size_t peakSampleBytes();

  // File clips longer than this (seconds, default 10) are streamed when loaded from now on.
  static void setStreamSeconds(double seconds);
  static double streamSeconds();
};

// 16-bit PCM WAV output (the --audio-out mix, test fixtures).
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::filesystem::path& file, int frequency, int channels);
  bool isOpen() const { return file_ != nullptr; }
  // Interleaved frames in -1..1 (clipped).
  void write(std::span<const float> samples);
  // Finishes the header; the file is complete afterwards.
  void close();
  std::int64_t framesWritten() const { return frames_; }

  // Whole file in one call.
  static bool writeFile(const std::filesystem::path& file, int frequency, int channels, std::span<const float> samples);

 private:
  std::FILE* file_ = nullptr;
  int channels_ = 0;
  int frequency_ = 0;
  std::int64_t frames_ = 0;
};

// Scene files name clips by resource path: "clip": "Sounds/NonLanguage/Button - Click".
template <>
struct FieldCodec<AudioClipRef> {
  static bool read(const nlohmann::json& j, AudioClipRef& out, LoadContext& ctx);
};

}  // namespace eng
