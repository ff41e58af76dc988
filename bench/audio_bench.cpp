// Audio figures: mixing a frame's worth of sound for many voices, decoding an Ogg clip, and knowing
// a language's voice lines by their headers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "BuildPaths.h"

namespace {

eng::AudioClipRef toneClip(int channels) {
  std::vector<float> s(static_cast<std::size_t>(eng::AudioMixer::kFrequency * channels));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
  return std::make_shared<eng::AudioClip>("tone", eng::AudioMixer::kFrequency, channels, std::move(s));
}

}  // namespace

// One 60 fps frame (735 output frames) of 16 looping voices, half stereo, with pitch shifts.
static void BM_MixFrame16Voices(benchmark::State& state) {
  auto& mixer = eng::AudioMixer::instance();
  mixer.reset();
  std::vector<eng::AudioVoice> voices(16);
  for (std::size_t i = 0; i < voices.size(); ++i) {
    voices[i].clip = toneClip(i % 2 ? 2 : 1);
    voices[i].loop = true;
    voices[i].pitch = 0.8f + 0.05f * static_cast<float>(i);
    voices[i].volume = 0.3f;
    mixer.add(&voices[i]);
    voices[i].playVoice();
  }
  std::vector<float> out(735 * 2);
  for (auto _ : state) {
    mixer.render(out, 735);
    benchmark::DoNotOptimize(out.data());
  }
  mixer.reset();
}
BENCHMARK(BM_MixFrame16Voices);

// Decoding a 0.75 s stereo Ogg Vorbis clip (the kind of clip a scene loads by the dozen).
static void BM_DecodeOggClip(benchmark::State& state) {
  auto file = std::filesystem::path(FB_SOURCE_ASSETS).parent_path() / "tests" / "fixtures" / "audio" / "tone_44100_stereo_0.75s.ogg";
  for (auto _ : state) {
    auto clip = eng::AudioClip::loadFile(file);
    if (!clip) {
      state.SkipWithError("fixture missing");
      break;
    }
    benchmark::DoNotOptimize(clip->samples());
  }
}
BENCHMARK(BM_DecodeOggClip);

// Knowing every voice line of a language by its file's header (layout and length, nothing decoded),
// as the start does for the start language.
static void BM_ReadVoiceFolderHeaders(benchmark::State& state) {
  const auto dir = std::filesystem::path(FB_GENERATED_ASSETS) / "resources" / "Sounds" / "MultiLanguage" / "Chinese";
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".ogg") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    state.SkipWithError("no generated voice lines");
    return;
  }
  for (auto _ : state)
    for (const auto& f : files) benchmark::DoNotOptimize(eng::AudioClip::readHeader(f));
  state.counters["clips"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ReadVoiceFolderHeaders)->Unit(benchmark::kMillisecond);
