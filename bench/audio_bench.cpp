// Audio figures: mixing a frame's worth of sound for many voices, and decoding an Ogg clip.

#include <benchmark/benchmark.h>

#include <cmath>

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
