/*
 * Connects the mixer to its outputs. init() opens the device or WAV writer, tells the mixer
 * whether its result is used and registers frame(), which advances the mixer and hands each block
 * to whichever outputs exist. All state sits in one AudioState, and closeAll() returns its outputs
 * and frame count to the starting state, so sessions can follow one another in a process.
 */
#include "engine/audio/AudioSystem.h"

#include <SDL.h>

#include <cstdio>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Workers.h"

namespace eng {

namespace {

constexpr double kMaxQueuedSeconds = 0.25;  // beyond this the device is behind: drop, don't pile up
constexpr double kPrebufferSeconds = 0.05;

struct AudioState {
  SDL_AudioDeviceID device = 0;
  bool sdl_audio = false;
  std::unique_ptr<WavWriter> writer;
  long long frames_mixed = 0;
  bool stats = false;
};

AudioState& S() {
  static AudioState s;
  return s;
}

// Each branch clears what it closed, so repeated calls do nothing more. The device goes before the
// SDL subsystem it depends on.
void closeAll() {
  auto& s = S();
  if (s.device) {
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
  }
  if (s.sdl_audio) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.sdl_audio = false;
  }
  if (s.writer) {
    s.writer->close();
    s.writer.reset();
  }
  s.frames_mixed = 0;
}

void openDevice() {
  auto& s = S();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::warning(std::string("AudioSystem: no audio output (") + SDL_GetError() + "); sound is silent");
    return;
  }
  // Recorded before the device is opened, so closeAll() still balances the subsystem init if
  // opening fails.
  s.sdl_audio = true;
  SDL_AudioSpec want{};
  want.freq = AudioMixer::kFrequency;
  want.format = AUDIO_F32SYS;
  want.channels = AudioMixer::kChannels;
  want.samples = 1024;
  want.callback = nullptr;  // queued from the main thread, block by block
  SDL_AudioSpec have{};
  s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!s.device) {
    log::warning(std::string("AudioSystem: cannot open the audio device (") + SDL_GetError() + "); sound is silent");
    return;
  }
  // A head start of 2205 silent frames (4410 floats) gives the queue something to play until the
  // first mixed blocks arrive.
  std::vector<float> silence(static_cast<std::size_t>(kPrebufferSeconds * AudioMixer::kFrequency) * AudioMixer::kChannels, 0.0f);
  SDL_QueueAudio(s.device, silence.data(), static_cast<Uint32>(silence.size() * sizeof(float)));
  // SDL opens devices paused; this starts playback.
  SDL_PauseAudioDevice(s.device, 0);
}

void frame() {
  auto& s = S();
  const bool have_sink = s.device || s.writer;
  if (!have_sink) {
    AudioMixer::instance().advance(Time::unscaledDeltaTime(), nullptr);
    return;
  }
  AudioMixer::instance().advance(Time::unscaledDeltaTime(), [&](std::span<const float> block) {
    s.frames_mixed += static_cast<long long>(block.size() / AudioMixer::kChannels);
    if (s.writer) s.writer->write(block);
    if (s.device) {
      // In bytes: 11025 frames of two 4-byte floats make 88200. At or above that the block is
      // dropped for the device only, while the file has already received it.
      const Uint32 limit = static_cast<Uint32>(kMaxQueuedSeconds * AudioMixer::kFrequency) * AudioMixer::kChannels * sizeof(float);
      if (SDL_GetQueuedAudioSize(s.device) < limit)
        SDL_QueueAudio(s.device, block.data(), static_cast<Uint32>(block.size() * sizeof(float)));
    }
  });
}

void init(const EngineConfig& config) {
  closeAll();
  AudioMixer::instance().reset();
  AudioListener::reset();
  auto& s = S();
  s.stats = config.stats || config.bench;
  if (!config.headless) openDevice();
  if (!config.audio_out.empty()) {
    s.writer = std::make_unique<WavWriter>();
    // A writer that failed to open is discarded, because its mere presence counts as an output
    // here and in frame().
    if (!s.writer->open(config.audio_out, AudioMixer::kFrequency, AudioMixer::kChannels)) s.writer.reset();
  }
  AudioMixer::instance().setMixing(s.device || s.writer);
  // With both a device and a file, the device decides: late stream pieces are silent in the file
  // too.
  AudioMixer::instance().setLive(s.device != 0);
  Engine::addSystem(Phase::FrameStart, "audio", frame, -100);
}

void shutdown() {
  Workers::drain();  // decodes still running finish before the clips go
  if (S().stats) {
    // After the engine's own figures: what the clips cost (nothing is decoded unless the mix goes
    // somewhere).
    std::printf("audio_clip_decodes: %zu\n", AudioClips::decodeCount());
    std::printf("audio_sample_cache_peak_kb: %zu\n", AudioClips::peakSampleBytes() / 1024);
    std::fflush(stdout);
    S().stats = false;
  }
  // Finishes the WAV header as well, so the file is complete only after this.
  closeAll();
  AudioMixer::instance().reset();
  AudioListener::reset();
  AudioClips::clearCache();
}

}  // namespace

bool AudioSystem::deviceOpen() { return S().device != 0; }
bool AudioSystem::writingFile() { return S().writer != nullptr; }
long long AudioSystem::framesMixed() { return S().frames_mixed; }

FB_ENGINE_MODULE(eng::EngineModule{"audio", 20, init, shutdown});

}  // namespace eng
