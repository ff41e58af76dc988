#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace eng {

AudioMixer& AudioMixer::instance() {
  static AudioMixer m;
  return m;
}

void AudioVoice::playVoice() {
  position_ = 0;
  paused_ = false;
  playing_ = clip != nullptr;
  if (playing_ && AudioMixer::instance().mixing()) clip->prefetch();
}

void AudioVoice::stopVoice() {
  playing_ = false;
  paused_ = false;
  position_ = 0;
  pcm_.reset();
  pcm_clip_ = nullptr;
}

void AudioVoice::pauseVoice() {
  if (playing_) paused_ = true;
}

void AudioVoice::unpauseVoice() { paused_ = false; }

double AudioVoice::time() const {
  return clip && clip->frequency() > 0 ? position_ / clip->frequency() : 0.0;
}

void AudioVoice::setTime(double seconds) {
  if (!clip) return;
  setTimeSamples(static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * clip->frequency())));
}

void AudioVoice::setTimeSamples(std::int64_t frames) {
  if (!clip) return;
  position_ = static_cast<double>(std::clamp<std::int64_t>(frames, 0, std::max<std::int64_t>(clip->samples() - 1, 0)));
}

void AudioMixer::add(AudioVoice* voice) {
  if (voice && std::find(voices_.begin(), voices_.end(), voice) == voices_.end()) voices_.push_back(voice);
}

void AudioMixer::remove(AudioVoice* voice) { std::erase(voices_, voice); }

void AudioMixer::reset() {
  voices_.clear();
  carry_ = 0;
  block_.clear();
  mixing_ = false;
}

// Advances one voice over `frames` output frames, adding its signal to `out` when given.
void AudioMixer::runVoice(AudioVoice& v, float* out, std::int64_t frames, float gain) {
  const AudioClip& clip = *v.clip;
  const std::int64_t length = clip.samples();
  if (length <= 0) {
    v.playing_ = false;
    v.position_ = 0;
    v.pcm_.reset();
    return;
  }
  const double step = static_cast<double>(clip.frequency()) / AudioMixer::kFrequency * std::max(0.0f, v.pitch);
  const int channels = clip.channels();
  const bool mix = out && !v.mute && gain > 0;
  if (!mix) {
    // Only the position moves.
    double end = v.position_ + step * static_cast<double>(frames);
    if (end >= static_cast<double>(length)) {
      if (v.loop) {
        end = std::fmod(end, static_cast<double>(length));
      } else {
        v.playing_ = false;
        end = 0;
      }
    }
    v.position_ = end;
    if (!v.playing_) v.pcm_.reset();
    return;
  }
  if (!v.pcm_ || v.pcm_clip_ != &clip) {
    v.pcm_ = clip.pcm();
    v.pcm_clip_ = &clip;
  }
  const float* data = v.pcm_->data();
  auto sample = [&](std::int64_t frame, int ch) { return data[frame * channels + ch]; };
  double pos = v.position_;
  for (std::int64_t i = 0; i < frames; ++i) {
    if (pos >= static_cast<double>(length)) {
      if (!v.loop) {
        v.playing_ = false;
        pos = 0;
        break;
      }
      pos = std::fmod(pos, static_cast<double>(length));
    }
    auto f0 = static_cast<std::int64_t>(pos);
    float frac = static_cast<float>(pos - static_cast<double>(f0));
    std::int64_t f1 = f0 + 1;
    if (f1 >= length) f1 = v.loop ? 0 : f0;
    float l = sample(f0, 0) + (sample(f1, 0) - sample(f0, 0)) * frac;
    float r = l;
    if (channels > 1) r = sample(f0, 1) + (sample(f1, 1) - sample(f0, 1)) * frac;
    out[2 * i] += l * gain;
    out[2 * i + 1] += r * gain;
    pos += step;
  }
  if (v.playing_ && pos >= static_cast<double>(length)) {
    if (v.loop) pos = std::fmod(pos, static_cast<double>(length));
    else {
      v.playing_ = false;
      pos = 0;
    }
  }
  v.position_ = pos;
  if (!v.playing_) v.pcm_.reset();
}

void AudioMixer::render(std::span<float> out, std::int64_t frames) {
  if (frames <= 0) return;
  float* dst = nullptr;
  if (out.size() >= static_cast<std::size_t>(frames * kChannels)) {
    dst = out.data();
    std::fill(out.begin(), out.begin() + frames * kChannels, 0.0f);
  }
  const bool listener_paused = AudioListener::pause();
  const float master = AudioListener::volume();
  // A voice stopping during the pass never removes itself from the list, so plain iteration is safe.
  for (AudioVoice* v : voices_) {
    if (!v->playing_ || v->paused_ || !v->clip) continue;
    if (listener_paused && !v->ignoreListenerPause) continue;
    runVoice(*v, dst, frames, std::clamp(v->volume, 0.0f, 1.0f) * master);
  }
  // Loud moments clip at full scale rather than wrapping in the output's integer formats.
  if (dst)
    for (std::int64_t i = 0; i < frames * kChannels; ++i) dst[i] = std::clamp(dst[i], -1.0f, 1.0f);
}

void AudioMixer::advance(double seconds, const std::function<void(std::span<const float>)>& sink) {
  if (!(seconds > 0)) return;
  carry_ += seconds * kFrequency;
  auto frames = static_cast<std::int64_t>(std::floor(carry_ + 1e-9));
  if (frames <= 0) return;
  carry_ -= static_cast<double>(frames);
  if (carry_ < 0) carry_ = 0;
  if (sink) {
    block_.assign(static_cast<std::size_t>(frames * kChannels), 0.0f);
    render(block_, frames);
    sink(block_);
  } else {
    render({}, frames);
  }
}

}  // namespace eng
