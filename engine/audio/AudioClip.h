#pragma once
// Sound clips, decoded once from WAV or OGG (Vorbis) into interleaved 32-bit float samples.
//
//   auto clip = eng::AudioClips::load("Sounds/NonLanguage/Button - Click");   // cached
//   clip->length();                                                          // seconds

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentRegistry.h"

namespace eng {

class AudioClip {
 public:
  // `samples` holds `frames × channels` values in -1..1, frame by frame.
  AudioClip(std::string name, int frequency, int channels, std::vector<float> samples);

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // Sample frames per channel.
  std::int64_t samples() const { return frames_; }
  double length() const { return frequency_ > 0 ? static_cast<double>(frames_) / frequency_ : 0.0; }
  std::span<const float> data() const { return samples_; }
  // The value of channel `ch` at frame `frame` (0 outside the clip).
  float sample(std::int64_t frame, int ch) const {
    if (frame < 0 || frame >= frames_) return 0.0f;
    return samples_[static_cast<std::size_t>(frame * channels_ + ch)];
  }

  // Decoders. `name` becomes the clip's name; nullopt with `error` set when the data are not a clip.
  static std::shared_ptr<AudioClip> decodeWav(std::span<const std::uint8_t> bytes, std::string name, std::string* error = nullptr);
  static std::shared_ptr<AudioClip> decodeOgg(std::span<const std::uint8_t> bytes, std::string name, std::string* error = nullptr);
  // By extension (".wav" / ".ogg"); the name is the file's stem.
  static std::shared_ptr<AudioClip> loadFile(const std::filesystem::path& file, std::string* error = nullptr);

 private:
  std::string name_;
  int frequency_ = 0;
  int channels_ = 0;
  std::int64_t frames_ = 0;
  std::vector<float> samples_;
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
