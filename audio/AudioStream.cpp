/*
 * Plays clips on pooled platform sources and ends them by timed waits. A container hands out an
 * idle or new stream; the stream's Play marks it busy and subscribes it to the container's four
 * events, through which group stops, volume changes, mutes and playing queries reach it. A lone
 * clip that does not loop gets a monitor routine that stops the stream at the clip's end, while a
 * list runs in a sequence routine that does so itself. Stop puts the stream back in the idle queue
 * and then fires OnComplete, by which handles and waits learn of the end.
 */
#include "audio/AudioStream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "audio/AudioController.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "framework/Services.h"

namespace Zell::Audio {

namespace {
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters: std::tolower is undefined for negative values, which a plain char
           // may hold for non-ASCII bytes.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
void streamInfo(const std::string& text) {
  if (AudioController::debug_mode) eng::log::info("AudioStream: " + text);
}
void streamError(const std::string& text) { eng::log::error("AudioStream: " + text); }
}  // namespace

// These names are also part of the preference keys, such as "volumeFX", so renaming a group loses
// its stored volume.
std::string_view groupName(StreamGroup g) { return eng::enumName(g); }

// ---------------------------------------------------------------- AudioStream

AudioStream::AudioStream(platform::Source* src) : src_(src) {
  if (!src) {
    streamError("AudioStream is created with null AudioSource");
    return;
  }
  platform::setPlayOnWake(*src, false);
}

// Unsubscribes by hand instead of calling detach, which needs shared_from_this; that no longer
// works once the last owner is gone.
AudioStream::~AudioStream() {
  // Sequences hold the stream alive; only handlers may be left.
  if (container_) {
    container_->OnStopSound.remove(stop_token_);
    container_->OnGroupVolumeChanged.remove(volume_token_);
    container_->OnGroupMuted.remove(mute_token_);
    container_->OnSoundPlayingRequest.remove(playing_token_);
  }
}

// The product is computed afresh from the stream's own volume, so a group volume of 0 loses
// nothing: own 0.5 in a group at 0.7 plays at 0.35. Without a container the group factor is 1.
void AudioStream::applyVolume() {
  if (auto* s = src_.get()) platform::setVolume(*s, own_volume_ * (container_ ? container_->Volume() : 1.0f));
}

void AudioStream::setVolume(float v) {
  own_volume_ = v;
  applyVolume();
}

float AudioStream::pitch() const { return src_ ? platform::pitch(*src_) : 1.0f; }

void AudioStream::setPitch(float p) {
  if (auto* s = src_.get()) platform::setPitch(*s, p);
  // Running waits compare this number on each poll and work out a new end time when it differs.
  ++timing_version_;
}

bool AudioStream::loop() const { return src_ && platform::loop(*src_); }

void AudioStream::setLoop(bool loop) {
  auto* s = src_.get();
  if (!s) return;
  // On an idle stream only the flag is set; Play reads it later to decide whether a monitor is
  // needed.
  if (!busy_) {
    platform::setLoop(*s, loop);
    return;
  }
  if (sequence_) return;  // a sequence ends by itself
  platform::setLoop(*s, loop);
  // A looping clip has no end to wait for, so its monitor goes. Turning the loop off starts one
  // again from the clip's current position.
  if (loop) {
    SequenceRunner::Stop(monitor_);
    monitor_ = {};
  } else {
    resumeMonitor();
  }
}

float AudioStream::timeLeft() const {
  auto* s = src_.get();
  if (!busy_ || !s) return 0;
  auto clip = platform::clip(*s);
  if (!clip) return 0;
  float p = std::fabs(platform::pitch(*s));
  float left = std::max(0.0f, platform::clipLength(clip) - platform::position(*s));
  // At a pitch of about 0 the clip never ends, and dividing would blow up. Otherwise a 2 s clip at
  // position 0.5 with pitch 2 has 1.5 / 2 = 0.75 s left.
  if (p < 1e-6f) return std::numeric_limits<float>::infinity();
  return left / p;
}

bool AudioStream::ignoresPause() const { return src_ && platform::ignoresListenerPause(*src_); }

std::string AudioStream::GetClipName() const {
  auto* s = src_.get();
  auto clip = s ? platform::clip(*s) : nullptr;
  return clip ? platform::clipName(clip) : "";
}

std::string AudioStream::GetName() const {
  auto* s = src_.get();
  return s ? s->gameObject()->name() : "AudioStream is broken: src is missing";
}

void AudioStream::Play(platform::ClipRef clip, bool ignore_pause, AudioStreamContainer* container) {
  if (!clip) {
    streamError("Play is called null AudioClip");
    return;
  }
  auto* s = src_.get();
  if (!s) {
    // The source is gone: the stream stays idle rather than play on nothing.
    streamError("Play is called on null AudioSource");
    return;
  }
  streamInfo("Playing " + platform::clipName(clip));
  busy_ = true;
  // Handlers of the previous sound must not hear this one end. So whoever wants to know of the end
  // subscribes after Play, as PlayingSound::create does.
  OnComplete.clear();
  platform::setIgnoreListenerPause(*s, ignore_pause);
  platform::setMute(*s, container && container->IsMuted());
  platform::setClip(*s, clip);
  platform::play(*s);
  // Attaching comes before applyVolume, which needs the container for the group's factor. The
  // monitor comes last because its end time is read from the clip, the position and the busy flag
  // set above.
  attach(container);
  applyVolume();
  if (!platform::loop(*s)) startMonitor();
}

void AudioStream::Play(std::vector<platform::ClipRef> clips, bool ignore_pause, std::vector<float> intervals,
                       AudioStreamContainer* container) {
  if (clips.empty()) {
    streamError("Play is called null AudioClip");
    return;
  }
  auto* s = src_.get();
  if (!s) {
    streamError("Play is called on null AudioSource");
    return;
  }
  OnComplete.clear();
  platform::setIgnoreListenerPause(*s, ignore_pause);
  platform::setMute(*s, container && container->IsMuted());
  std::string names;
  for (auto& c : clips) names += (names.empty() ? "" : ", ") + (c ? platform::clipName(c) : std::string("null"));
  streamInfo("Playing sequence " + names);
  // Set before the routine starts, since the routine gives up as soon as it finds the stream idle.
  // No monitor is started here: the sequence waits for each clip itself.
  busy_ = true;
  attach(container);
  applyVolume();
  sequence_ = SequenceRunner::Start(SequenceRoutine(shared_from_this(), std::move(clips), std::move(intervals)),
                                    "AudioStream.Sequence");
}

eng::Routine AudioStream::SequenceRoutine(std::shared_ptr<AudioStream> self, std::vector<platform::ClipRef> clips,
                                          std::vector<float> intervals) {
  for (std::size_t i = 0; i < clips.size(); ++i) {
    // A null clip is skipped together with its gap.
    if (!clips[i]) continue;
    // A pause belongs to the clip that follows it: it is a gap before that clip.
    float gap = i < intervals.size() ? intervals[i] : 0.0f;
    if (gap > 0) {
      if (self->ignoresPause()) co_await eng::wait::realtime(gap);
      else co_await eng::wait::seconds(gap);
    }
    auto* s = self->src_.get();
    // The gap may have lasted long enough for the source to be destroyed or the stream stopped, so
    // both are checked again before playing.
    if (!s || !self->busy_) co_return;
    platform::setClip(*s, clips[i]);
    platform::play(*s);
    // The extra frame's duration makes each clip of a sequence take its length plus one frame.
    auto wait = std::make_shared<WaitForEndClip>(self, nullptr, eng::Time::deltaTime());
    co_await untilClipEnds(wait);
    if (!self->busy_) co_return;
  }
  // Cleared first so that Stop does not try to stop the very routine that is calling it.
  self->sequence_ = {};
  self->Stop();
}

void AudioStream::startMonitor() {
  // Keeps a second monitor from running beside a live one.
  if (monitor_ && SequenceRunner::agent && SequenceRunner::agent->isSequenceRunning(monitor_)) return;
  auto self = shared_from_this();
  auto wait = std::make_shared<WaitForEndClip>(self, [weak = std::weak_ptr<AudioStream>(self)] {
    if (auto s = weak.lock()) s->Stop();
  });
  // The wait is passed as a parameter, not captured: a coroutine keeps its parameters in its own
  // frame, while the lambda object is gone after this statement. The wait also owns the stream,
  // which therefore lives as long as its monitor.
  monitor_ = SequenceRunner::Start(
      [](std::shared_ptr<WaitForEndClip> w) -> eng::Routine { co_await untilClipEnds(w); }(wait), "AudioStream.Monitor");
}

void AudioStream::resumeMonitor() {
  auto* s = src_.get();
  if (sequence_ || !busy_ || !s || !platform::clip(*s) || platform::loop(*s)) return;
  startMonitor();
}

// Does nothing on an idle stream, so repeated stops complete a sound just once. Each routine's
// member is cleared before the routine is stopped.
void AudioStream::Stop() {
  auto* s = src_.get();
  if (!s) {
    streamError("Stop is called on null AudioSource");
    return;
  }
  if (!busy_) return;
  if (sequence_) {
    auto seq = sequence_;
    sequence_ = {};
    SequenceRunner::Stop(seq);
  }
  AudioStreamContainer* from = container_;
  // Also returns the stream to the idle queue. It comes before the clip is cleared, so the
  // unsubscribe message can still name the clip.
  detach();
  (void)from;
  if (monitor_) {
    auto m = monitor_;
    monitor_ = {};
    SequenceRunner::Stop(m);
  }
  streamInfo("Stop for sound '" + GetClipName() + "' is called");
  busy_ = false;
  platform::stop(*s);
  platform::setClip(*s, nullptr);
  // The handlers are moved out before they run, so one that starts a new sound on this stream
  // cannot disturb the list being invoked. The clear makes sure the moved-from event is empty.
  auto complete = std::move(OnComplete);
  OnComplete.clear();
  complete.invoke();
}

void AudioStream::attach(AudioStreamContainer* c) {
  detach();
  if (!c) return;
  if (AudioController::debug_mode)
    eng::log::info(c->logPrefix() + "Subscribe stream " + GetName() + " [" + GetClipName() + "]");
  container_ = c;
  std::weak_ptr<AudioStream> weak = weak_from_this();
  // An empty name matches whatever is playing, which is how Release stops a whole group. A
  // sequence answers only to the clip now on its source. Stop removes this handler while the event
  // is still being invoked.
  stop_token_ = c->OnStopSound.add([weak](const std::string& name, int& counter) {
    auto self = weak.lock();
    if (!self) return;
    if (name.empty() || equalsIgnoringCase(name, self->GetClipName())) {
      self->Stop();
      ++counter;
    }
  });
  volume_token_ = c->OnGroupVolumeChanged.add([weak](float v) {
    auto self = weak.lock();
    if (auto* s = self ? self->src_.get() : nullptr) platform::setVolume(*s, self->own_volume_ * v);
  });
  mute_token_ = c->OnGroupMuted.add([weak](bool muted) {
    auto self = weak.lock();
    if (auto* s = self ? self->src_.get() : nullptr) platform::setMute(*s, muted);
  });
  // Unlike the stop above, this match is case-sensitive. In the gap before a sequence's next clip
  // the source still holds the previous one, so that is the name that counts as playing.
  playing_token_ = c->OnSoundPlayingRequest.add([weak](const std::string& name, int& counter) {
    auto self = weak.lock();
    if (self && self->busy_ && (name.empty() || name == self->GetClipName())) ++counter;
  });
}

void AudioStream::detach() {
  AudioStreamContainer* c = container_;
  if (!c) return;
  if (AudioController::debug_mode)
    eng::log::info(c->logPrefix() + "Unsubscribe stream " + GetName() + " [" + GetClipName() + "]");
  c->OnStopSound.remove(stop_token_);
  c->OnGroupVolumeChanged.remove(volume_token_);
  c->OnGroupMuted.remove(mute_token_);
  c->OnSoundPlayingRequest.remove(playing_token_);
  stop_token_ = volume_token_ = mute_token_ = playing_token_ = 0;
  // Cleared before the stream is queued, so it enters the idle queue unattached. Queuing needs
  // shared_from_this, so a stream must be owned by a shared_ptr.
  container_ = nullptr;
  c->EnqueueStream(shared_from_this());
}

// ---------------------------------------------------------------- AudioStreamContainer

AudioStreamContainer::AudioStreamContainer(StreamGroup group) : group_(group) {
  eng::log::info(logPrefix() + "new " + std::string(groupName(group)));
  // The preference holds a factor on the group's default, not the volume itself: FX with a stored
  // 0.5 starts at 0.7 × 0.5 = 0.35.
  volume_ = defaultVolume(group) * eng::Prefs::getFloat("volume" + std::string(groupName(group)), 1.0f);
  eng::GameObject* parent = eng::GameObject::create("[" + std::string(groupName(group)) + "] AudioSources");
  eng::GameObject::dontDestroyOnLoad(parent);
  parent_ = parent;
}

// Handles or routines may keep a stream beyond its container. Clearing the back pointer keeps such
// a stream from touching the dead container's events or queue.
AudioStreamContainer::~AudioStreamContainer() {
  for (auto& s : all_)
    if (s->container_ == this) {
      s->container_ = nullptr;
      s->stop_token_ = s->volume_token_ = s->mute_token_ = s->playing_token_ = 0;
    }
}

std::string AudioStreamContainer::logPrefix() const {
  return "AudioStreamContainer<" + std::string(groupName(group_)) + ">: ";
}

void AudioStreamContainer::SetVolume(float v) {
  eng::Prefs::setFloat("volume" + std::string(groupName(group_)), v / defaultVolume(group_));
  NextFrameCall::SavePrefs();
  // Listeners get the new value as the argument and do not read volume_, which changes only
  // afterwards.
  OnGroupVolumeChanged.invoke(v);
  volume_ = v;
}

void AudioStreamContainer::Mute(bool param, bool) {
  mute_ = param;
  OnGroupMuted.invoke(param);
}

// The stream leaves the idle queue here and comes back when it detaches, so two sounds cannot
// share it meanwhile.
std::shared_ptr<AudioStream> AudioStreamContainer::GetStream() {
  while (!idle_.empty()) {
    auto s = idle_.front();
    idle_.pop_front();
    if (s->usable()) return s;
    // Its source was destroyed: the stream is dropped and never handed out again.
    std::erase(all_, s);
  }
  if (AudioController::debug_mode) eng::log::info(logPrefix() + "Creating new stream on group " + std::string(groupName(group_)));
  eng::GameObject* parent = parent_.get();
  if (!parent) {
    parent = eng::GameObject::create("[" + std::string(groupName(group_)) + "] AudioSources");
    eng::GameObject::dontDestroyOnLoad(parent);
    parent_ = parent;
  }
  auto stream = std::make_shared<AudioStream>(parent->addComponent<platform::Source>());
  all_.push_back(stream);
  return stream;
}

void AudioStreamContainer::EnqueueStream(std::shared_ptr<AudioStream> stream) {
  // A stream queued twice would be handed to two sounds at once.
  if (std::find(idle_.begin(), idle_.end(), stream) == idle_.end()) idle_.push_back(std::move(stream));
}

int AudioStreamContainer::StopSound(const std::string& snd_name) {
  if (AudioController::debug_mode) eng::log::info(logPrefix() + "StopSound " + snd_name);
  // In the event an empty name means every stream, so it is turned away here; only Release may
  // send it.
  if (snd_name.empty()) return 0;
  int counter = 0;
  OnStopSound.invoke(snd_name, counter);
  return counter;
}

void AudioStreamContainer::Release() {
  int counter = 0;
  OnStopSound.invoke(std::string(), counter);
}

bool AudioStreamContainer::IsSoundPlaying(const std::string& snd_name) {
  int counter = 0;
  OnSoundPlayingRequest.invoke(snd_name, counter);
  return counter > 0;
}

// ---------------------------------------------------------------- PlayingSound

std::shared_ptr<PlayingSound> PlayingSound::create(std::shared_ptr<AudioStream> stream, float length, bool sequence) {
  auto handle = std::make_shared<PlayingSound>();
  // If Play refused the clip, the caller still gets a handle, never null, but one that is not
  // playing and has length 0.
  if (!stream || !stream->is_busy()) return handle;
  handle->stream = stream;
  handle->audio_length = length;
  handle->isPlaying = true;
  handle->sequence_ = sequence;
  std::weak_ptr<PlayingSound> weak = handle;
  handle->token_ = stream->OnComplete.add([weak] {
    if (auto h = weak.lock()) h->Dispose();
  });
  return handle;
}

PlayingSound& PlayingSound::Volume(float v) {
  // A negative volume stands for full volume, 1.
  if (isPlaying && stream) stream->setVolume(v < 0 ? 1.0f : v);
  return *this;
}
PlayingSound& PlayingSound::Loop(bool loop) {
  if (isPlaying && stream) stream->setLoop(loop);
  return *this;
}
PlayingSound& PlayingSound::Pitch(float p) {
  if (isPlaying && stream) stream->setPitch(p);
  return *this;
}
PlayingSound& PlayingSound::Stop() {
  if (isPlaying && stream) stream->Stop();
  return *this;
}

float PlayingSound::TimeLeft() const {
  if (!isPlaying || !stream) return 0;
  // For a sequence this is the whole length for as long as it plays, not a countdown.
  return sequence_ ? audio_length : stream->timeLeft();
}

// Lets go of the stream without stopping it. Once the sound has ended the stream may be playing
// something else, and an old handle must not change that.
void PlayingSound::Dispose() {
  if (stream) stream->OnComplete.remove(token_);
  isPlaying = false;
  stream.reset();
}

// ---------------------------------------------------------------- WaitForEndClip

WaitForEndClip::WaitForEndClip(std::shared_ptr<AudioStream> stream, std::function<void()> callback, float delay_after)
    : stream_(std::move(stream)), callback_(std::move(callback)), delay_after_(delay_after) {
  if (!stream_ || !stream_->is_busy()) return;
  isPlaying = true;
  // The handler holds a bare this, which is why the destructor has to remove it.
  token_ = stream_->OnComplete.add([this] { isPlaying = false; });
  ignore_pause_ = stream_->ignoresPause();
  timing_version_ = stream_->timingVersion();
  time_end_ = now() + stream_->timeLeft() + delay_after_;
}

WaitForEndClip::~WaitForEndClip() {
  if (stream_ && token_) stream_->OnComplete.remove(token_);
}

double WaitForEndClip::now() const { return ignore_pause_ ? eng::Time::unscaledTime() : eng::Time::time(); }

bool WaitForEndClip::keepWaiting() {
  if (!isPlaying) return false;
  if (stream_->timingVersion() != timing_version_) {
    // The pitch changed: the clip now ends at another time.
    timing_version_ = stream_->timingVersion();
    time_end_ = now() + stream_->timeLeft() + delay_after_;
  }
  // The handler is removed before the callback, which for a monitor is the stream's Stop and fires
  // OnComplete; this wait has already ended by then. The callback runs only on a timed end, not
  // when the stream is stopped from outside.
  if (time_end_ < now() + 1e-6) {
    stream_->OnComplete.remove(token_);
    token_ = 0;
    isPlaying = false;
    if (callback_) callback_();
    return false;
  }
  return true;
}

eng::wait::Awaitable untilClipEnds(std::shared_ptr<WaitForEndClip> wait) {
  // The first check is made at once; if nothing is left to wait for, the routine goes on in the
  // next frame. Otherwise the condition shares ownership of the wait while it is polled.
  if (!wait->keepWaiting()) return eng::wait::nextFrame();
  return eng::wait::until([wait] { return !wait->keepWaiting(); });
}

}  // namespace Zell::Audio
