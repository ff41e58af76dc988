/*
 * Turns engine time into output frames and resamples the playing voices into one interleaved
 * stereo block. advance() converts seconds to whole frames, render() clears the block and picks
 * the voices that may move, and runVoice() reads each one from whole decoded samples or from a
 * ClipStream. Two flags steer both voices and mixer: mixing decides whether starting a voice
 * begins decoding, live whether a late stream piece is waited for. Voices are held as raw
 * pointers, so an owner must remove its voice before destroying it.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"

namespace eng {

AudioMixer& AudioMixer::instance() {
  static AudioMixer m;
  return m;
}

// Gives up the reference that keeps decoded samples in memory, so the clip cache may let them go.
// pcm_clip_ is cleared with it because runVoice compares it to tell whether pcm_ belongs to the
// current clip.
void AudioVoice::dropSamples() {
  pcm_.reset();
  pcm_clip_ = nullptr;
  stream_.reset();
}

// A streamed clip starts decoding where the voice is as soon as it plays (or jumps), ahead of its
// first block.
void AudioVoice::restream() {
  stream_.reset();
  if (playing_ && clip && clip->streamed() && AudioMixer::instance().mixing())
    stream_ = ClipStream::open(clip, static_cast<std::int64_t>(position_));
}

void AudioVoice::playVoice() {
  position_ = 0;
  paused_ = false;
  playing_ = clip != nullptr;
  // Position and playing state must be set before this call, which reads both to decide whether
  // and where to open the stream.
  restream();
  if (playing_ && !clip->streamed() && AudioMixer::instance().mixing()) clip->prefetch(/*urgent=*/true);
}

void AudioVoice::stopVoice() {
  playing_ = false;
  paused_ = false;
  position_ = 0;
  dropSamples();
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
  // The inner max keeps the upper bound at 0 for an empty clip, since std::clamp needs its bounds
  // in order. On a 100-frame clip a request for frame 22050 lands on 99.
  position_ = static_cast<double>(std::clamp<std::int64_t>(frames, 0, std::max<std::int64_t>(clip->samples() - 1, 0)));
  // An old stream counts even if the clip has since been swapped for one that is not streamed:
  // restream() then just drops it.
  if (stream_ || clip->streamed()) restream();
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
  live_ = false;
}

namespace {

// The break is given in clip frames, so dividing by the clip's rate yields seconds: frame 66150 at
// 44100 Hz reads as 1.50 s.
void logBroken(const AudioClip& clip, const ClipStream& stream) {
  const double at = clip.frequency() > 0 ? static_cast<double>(stream.brokenAt()) / clip.frequency() : 0.0;
  char where[64];
  std::snprintf(where, sizeof where, "%.2f s of %.2f s", at, clip.length());
  log::error("AudioClip: " + clip.name() + ": the file breaks off at " + where + " (" + stream.brokenReason() +
             "); the clip ends there");
}

}  // namespace

// Advances one voice over `frames` output frames, adding its signal to `out` when given.
void AudioMixer::runVoice(AudioVoice& v, float* out, std::int64_t frames, float gain) {
  const AudioClip& clip = *v.clip;
  const double length = clip.playFrames();
  const std::int64_t stored = clip.samples();
  // Written as a negation so that NaN is refused too. Past this point fmod has a nonzero divisor
  // and stored - 1 is a valid frame.
  if (!(length > 0) || stored <= 0) {
    v.playing_ = false;
    v.position_ = 0;
    v.dropSamples();
    return;
  }
  // Clip frames moved per output frame: a 22050 Hz clip at pitch 1 steps 0.5, a 44100 Hz clip at
  // pitch 2 steps 2. A negative pitch counts as 0 and holds the position.
  const double step = static_cast<double>(clip.frequency()) / AudioMixer::kFrequency * std::max(0.0f, v.pitch);
  const int channels = clip.channels();
  const bool mix = out && !v.mute && gain > 0;
  const bool streamed = clip.streamed() && mixing_;
  // The clip is a public field and may change during playback, so a stream opened for another clip
  // is replaced at the current position.
  if (!streamed) v.stream_.reset();
  else if (!v.stream_ || v.stream_->clip() != &clip) v.stream_ = ClipStream::open(v.clip, static_cast<std::int64_t>(v.position_));
  if (!mix) {
    // Only the position moves (a stream keeps decoding ahead of it, unheard).
    double end = v.position_ + step * static_cast<double>(frames);
    if (end >= length) {
      if (v.loop) {
        // A jump may span several rounds: from 90 in a 100-frame loop, 250 frames at step 1 reach
        // 340, which wraps to 40.
        end = std::fmod(end, length);
      } else {
        v.playing_ = false;
        end = 0;
      }
    }
    v.position_ = end;
    if (v.playing_ && v.stream_ && !v.stream_->skipTo(std::min(static_cast<std::int64_t>(end), stored - 1), !live_)) {
      logBroken(clip, *v.stream_);
      v.playing_ = false;
      v.position_ = 0;
    }
    if (!v.playing_) v.dropSamples();
    return;
  }
  ClipStream* stream = streamed ? v.stream_.get() : nullptr;
  if (!stream && (!v.pcm_ || v.pcm_clip_ != &clip)) {
    // Decodes on this thread if the prefetch has not delivered yet. The reference is then held
    // across blocks, so the cache cannot drop samples in use.
    v.pcm_ = clip.pcm();
    v.pcm_clip_ = &clip;
  }
  const float* data = stream ? nullptr : v.pcm_->data();
  const bool wait = !live_;
  bool starved = false, broken = false;
  double pos = v.position_;
  for (std::int64_t i = 0; i < frames; ++i) {
    if (pos >= length) {
      if (!v.loop) {
        v.playing_ = false;
        pos = 0;
        break;
      }
      pos = std::fmod(pos, length);
    }
    auto f0 = static_cast<std::int64_t>(pos);
    float frac = static_cast<float>(pos - static_cast<double>(f0));
    if (f0 >= stored) f0 = stored - 1;  // a stated length may end inside the last stored frame
    std::int64_t f1 = f0 + 1;
    // The neighbour of the last frame is frame 0 when looping, which interpolates across the seam.
    // Otherwise the last frame is its own neighbour and holds its value.
    if (f1 >= stored) f1 = v.loop ? 0 : f0;
    float l0 = 0, r0 = 0, l1 = 0, r1 = 0;
    bool have = false;
    if (data) {
      l0 = data[f0 * channels];
      l1 = data[f1 * channels];
      if (channels > 1) {
        r0 = data[f0 * channels + 1];
        r1 = data[f1 * channels + 1];
      }
      have = true;
    } else if (!starved) {
      // The first frame's values are taken before the second is looked up (which may move the ring).
      if (const float* p = stream->at(f0, true, wait)) {
        l0 = p[0];
        r0 = channels > 1 ? p[1] : 0.0f;
        if (const float* q = stream->at(f1, false, wait)) {
          l1 = q[0];
          r1 = channels > 1 ? q[1] : 0.0f;
          have = true;
        }
      }
      if (!have) {
        if (stream->brokenAt() >= 0) {
          broken = true;
          v.playing_ = false;
          pos = 0;
          break;
        }
        starved = true;  // the rest of this block plays silent
      }
    }
    if (have) {
      float l = l0 + (l1 - l0) * frac;
      float r = l;
      if (channels > 1) r = r0 + (r1 - r0) * frac;
      out[2 * i] += l * gain;
      out[2 * i + 1] += r * gain;
    }
    pos += step;
  }
  // Catches an end reached exactly at the block's edge, so isPlaying() turns false now and not one
  // block later: 1000 clip frames at step 2 end with output frame 500.
  if (v.playing_ && pos >= length) {
    if (v.loop) pos = std::fmod(pos, length);
    else {
      v.playing_ = false;
      pos = 0;
    }
  }
  v.position_ = pos;
  if (stream) {
    if (broken) {
      logBroken(clip, *stream);
    } else if (starved) {
      if (stream->starved() == 0)
        log::warning("AudioClip: " + clip.name() + ": the stream fell behind the mix; a piece of it plays silent");
      stream->noteStarved();
      // The position kept moving through the silent frames, so decoding resumes where the voice is
      // now, not where the data ran out.
      if (v.playing_) stream->restartAt(std::min(static_cast<std::int64_t>(pos), stored - 1));
    } else {
      stream->release();
    }
  }
  if (!v.playing_) v.dropSamples();
}

void AudioMixer::render(std::span<float> out, std::int64_t frames) {
  if (frames <= 0) return;
  float* dst = nullptr;
  // An empty or too short buffer leaves dst null, and the voices then only advance.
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
  // The small bias absorbs rounding: 1/60 s is 735 frames, and a sum of 734.9999999999 must not
  // lose one. The carry can then dip just below zero, hence the reset after the subtraction. A
  // real fraction is kept: 1/64 s yields 689 frames and carries 0.0625.
  auto frames = static_cast<std::int64_t>(std::floor(carry_ + 1e-9));
  if (frames <= 0) return;
  carry_ -= static_cast<double>(frames);
  if (carry_ < 0) carry_ = 0;
  if (sink) {
    // The buffer is reused by the next call, so a sink must consume or copy the samples before it
    // returns.
    block_.assign(static_cast<std::size_t>(frames * kChannels), 0.0f);
    render(block_, frames);
    sink(block_);
  } else {
    render({}, frames);
  }
}

}  // namespace eng
