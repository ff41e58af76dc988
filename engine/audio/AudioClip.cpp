#include "engine/audio/AudioClip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace eng {

namespace fs = std::filesystem;

AudioClip::AudioClip(std::string name, int frequency, int channels, std::vector<float> samples)
    : name_(std::move(name)), frequency_(frequency), channels_(std::max(channels, 1)), samples_(std::move(samples)) {
  frames_ = static_cast<std::int64_t>(samples_.size() / static_cast<std::size_t>(channels_));
  samples_.resize(static_cast<std::size_t>(frames_ * channels_));
}

// ---------------------------------------------------------------- WAV

namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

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
    std::size_t next = body + size + (size & 1u);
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
      v = (static_cast<int>(s[0]) - 128) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<std::int16_t>(le16(s)) / 32768.0f;
    } else if (bits == 24) {
      std::int32_t x = static_cast<std::int32_t>((static_cast<std::uint32_t>(s[0]) << 8) | (static_cast<std::uint32_t>(s[1]) << 16) |
                                                 (static_cast<std::uint32_t>(s[2]) << 24)) >> 8;
      v = static_cast<float>(x) / 8388608.0f;
    } else {
      v = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(le32(s))) / 2147483648.0);
    }
    if (!std::isfinite(v)) v = 0;
    out[i] = std::clamp(v, -1.0f, 1.0f);
  }
  return std::make_shared<AudioClip>(std::move(name), static_cast<int>(rate), channels, std::move(out));
}

// ---------------------------------------------------------------- OGG

namespace {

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
int memSeek(void* source, ogg_int64_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->pos) : static_cast<ogg_int64_t>(r->bytes.size());
  ogg_int64_t p = base + offset;
  if (p < 0 || p > static_cast<ogg_int64_t>(r->bytes.size())) return -1;
  r->pos = static_cast<std::size_t>(p);
  return 0;
}
long memTell(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->pos); }

}  // namespace

std::shared_ptr<AudioClip> AudioClip::decodeOgg(std::span<const std::uint8_t> bytes, std::string name, std::string* error) {
  MemoryReader reader{bytes, 0};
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
    vorbis_info* now = ov_info(&vf, section);
    int ch = now ? now->channels : channels;
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) out.push_back(std::clamp(pcm[std::min(c, ch - 1)][i], -1.0f, 1.0f));
  }
  ov_clear(&vf);
  return std::make_shared<AudioClip>(std::move(name), rate, channels, std::move(out));
}

std::shared_ptr<AudioClip> AudioClip::loadFile(const fs::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fail(error, "cannot read " + file.string());
    return nullptr;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string name = file.stem().string();
  if (ext == ".wav") return decodeWav(bytes, name, error);
  if (ext == ".ogg") return decodeOgg(bytes, name, error);
  fail(error, "not a clip file type: " + file.filename().string());
  return nullptr;
}

// ---------------------------------------------------------------- cache

namespace {

struct ClipCache {
  std::mutex mutex;
  std::map<std::string, AudioClipRef, std::less<>> clips;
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
    clip = AudioClip::loadFile(*file, &error);
  }
  std::lock_guard lock(c.mutex);
  if (!clip) {
    log::error("AudioClips: cannot load \"" + std::string(path) + "\": " + error);
    c.failed.emplace(std::string(path), true);
    return nullptr;
  }
  c.clips.emplace(std::string(path), clip);
  return clip;
}

std::vector<AudioClipRef> AudioClips::loadFolder(std::string_view folder, bool recursive) {
  std::string base(folder);
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Every file under the folder in every root; an earlier root hides the same path in a later one.
  std::map<std::string, fs::path> clips;   // resource path (no extension) -> file
  std::map<std::string, fs::path> others;  // relative file name -> file
  for (const auto& root : Resources::roots()) {
    std::error_code ec;
    fs::path dir = root / base;
    if (!fs::is_directory(dir, ec)) continue;
    auto visit = [&](const fs::directory_entry& entry) {
      std::error_code ec2;
      if (!entry.is_regular_file(ec2)) return;
      fs::path rel = entry.path().lexically_relative(dir);
      if (isClipExtension(rel)) {
        std::string key = (rel.parent_path() / rel.stem()).generic_string();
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
  for (auto& [path, p] : clips)
    if (auto clip = load(path)) out.push_back(std::move(clip));
  return out;
}

void AudioClips::clearCache() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.clips.clear();
  c.failed.clear();
}

std::size_t AudioClips::cachedCount() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  return c.clips.size();
}

bool FieldCodec<AudioClipRef>::read(const nlohmann::json& j, AudioClipRef& out, LoadContext& ctx) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  if (!j.is_string()) return false;
  out = AudioClips::load(j.get<std::string>());
  if (!out) ctx.problem("clip \"" + j.get<std::string>() + "\" is missing");
  return true;
}

// ---------------------------------------------------------------- WAV output

namespace {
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

WavWriter::~WavWriter() { close(); }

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
  put32(file_, 36);
  std::fwrite("WAVEfmt ", 1, 8, file_);
  put32(file_, 16);
  put16(file_, 1);
  put16(file_, static_cast<std::uint16_t>(channels_));
  put32(file_, static_cast<std::uint32_t>(frequency_));
  put32(file_, static_cast<std::uint32_t>(frequency_ * channels_ * 2));
  put16(file_, static_cast<std::uint16_t>(channels_ * 2));
  put16(file_, 16);
  std::fwrite("data", 1, 4, file_);
  put32(file_, 0);
  return true;
}

void WavWriter::write(std::span<const float> samples) {
  if (!file_) return;
  std::vector<std::uint8_t> buf(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
    buf[2 * i] = static_cast<std::uint8_t>(s & 0xFF);
    buf[2 * i + 1] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
  }
  std::fwrite(buf.data(), 1, buf.size(), file_);
  frames_ += static_cast<std::int64_t>(samples.size() / static_cast<std::size_t>(channels_));
}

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
