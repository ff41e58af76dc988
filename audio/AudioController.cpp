/*
 * Turns clip names into playing sounds, sorted into one stream container per group. Play looks up
 * the clips and returns an AudioHandler, whose chained setters collect options until Start takes a
 * stream from the group and creates the PlayingSound. PlaySound and PlayMusic run that chain in
 * one call and write a trace line when something plays. The groups live in one shared state that
 * StaticStartup fills and Reset empties, so sounds can start only between the two.
 */
#include "audio/AudioController.h"

#include <charconv>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "framework/SceneLoader.h"
#include "framework/Startup.h"

namespace Zell::Audio {

namespace {

struct ControllerState {
  std::array<std::unique_ptr<AudioStreamContainer>, kStreamGroupCount> groups;
  eng::EventToken obscured_token = 0;
};
// A function-local static is built on first use, so the state is ready whatever order the static
// objects of the program are initialised in.
ControllerState& C() {
  static ControllerState c;
  return c;
}

void warning(const std::string& text) { eng::log::warning(text); }

// Two names "a" and "b" become "[a, b]"; an empty list becomes "[]".
std::string argsText(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
  return out + "]";
}

FB_ENGINE_MODULE(eng::EngineModule{"AudioController", -60, nullptr, [] { AudioController::Reset(); }});
ZELL_STATIC_STARTUP(AudioController, &AudioController::StaticStartup);

}  // namespace

// ---------------------------------------------------------------- AudioHandler

bool AudioHandler::refuseAfterStart(const char* label) const {
  // True means that the change is refused. Start has by then handed these options to the stream,
  // so a new value would reach nothing; the setters keep the old one and a warning is logged.
  if (!playingSound) return false;
  warning(std::string("AudioController: Can't be changed ") + label + " after start");
  return true;
}

AudioHandler& AudioHandler::Group(StreamGroup group) {
  if (!refuseAfterStart("Group")) stream_group = group;
  return *this;
}
AudioHandler& AudioHandler::IgnorePause(bool ignore) {
  if (!refuseAfterStart("Ignore Pause")) ignore_pause = ignore;
  return *this;
}
AudioHandler& AudioHandler::Intervals(std::vector<float> values) {
  if (!refuseAfterStart("Intervals")) {
    intervals = std::move(values);
    has_intervals = true;
  }
  return *this;
}
AudioHandler& AudioHandler::AddIntervals(const std::vector<float>& values) {
  if (refuseAfterStart("Intervals") || values.empty()) return *this;
  if (has_intervals && !intervals.empty()) {
    // Adds pair by pair up to the shorter list: {0, 1.5} plus {0.5, 0.5, 0.5} gives {0.5, 2}.
    // Surplus values are dropped, so the gaps still match the clips.
    for (std::size_t i = 0; i < std::min(intervals.size(), values.size()); ++i) intervals[i] += values[i];
  } else {
    intervals = values;
    has_intervals = true;
  }
  return *this;
}
AudioHandler& AudioHandler::AllowDuplicate(bool allowed) {
  if (!refuseAfterStart("AllowDuplicate")) duplicates_allowed = allowed;
  return *this;
}
AudioHandler& AudioHandler::Volume(float v) {
  // A negative volume stands for "not given" and becomes full volume.
  if (v < 0) v = 1;
  // Volume, loop and pitch can still change after the start: they go to the playing sound, and the
  // handler's own field keeps its old value.
  if (playingSound) playingSound->Volume(v);
  else volume = v;
  return *this;
}
AudioHandler& AudioHandler::Loop(bool l) {
  if (playingSound) playingSound->Loop(l);
  else loop = l;
  return *this;
}
AudioHandler& AudioHandler::Pitch(float p) {
  if (playingSound) playingSound->Pitch(p);
  else pitch = p;
  return *this;
}
AudioHandler& AudioHandler::InitClips(std::vector<platform::ClipRef> clips) {
  audio_clips = std::move(clips);
  return *this;
}

std::shared_ptr<PlayingSound> AudioHandler::Start() {
  // A handler starts once. This also holds when the first Start played nothing, because that
  // result is stored in playingSound too.
  if (playingSound) {
    std::string first = !audio_clips.empty() && audio_clips[0] ? platform::clipName(audio_clips[0]) : "NULL";
    eng::log::error("AudioController: Sound [" + first + "] playback has been already started");
    return playingSound;
  }
  AudioStreamContainer* group = AudioController::GetGroup(stream_group);
  const float dt = eng::Time::deltaTime();
  // Callers get an empty sound and never a null pointer, so they can read isPlaying without a
  // check.
  auto nothing = [this] {
    playingSound = std::make_shared<PlayingSound>();
    return playingSound;
  };
  if (!group || audio_clips.empty()) return nothing();
  const std::string first = audio_clips[0] ? platform::clipName(audio_clips[0]) : "";
  // Only the first clip's name is compared, and only within this group; the same clip playing in
  // another group doesn't block the start.
  if (!duplicates_allowed && group->IsSoundPlaying(first)) return nothing();
  if (group->solo_playing()) group->Release();
  auto stream = group->GetStream();
  float length = 0;
  bool sequence = audio_clips.size() > 1;
  if (sequence) {
    for (std::size_t i = 0; i < audio_clips.size(); ++i) {
      if (!audio_clips[i]) {
        eng::log::error("AudioController: Sound " + std::to_string(i) + " is null");
        continue;
      }
      // Clips of 2 s and 3 s with intervals {0, 1} and a frame of 0.02 s add up to 2.02 + 4.02 =
      // 6.04, and the frame added at the end makes 6.06. A null clip is logged and adds no time.
      float gap = has_intervals && i < intervals.size() ? intervals[i] : 0.0f;
      length += gap + platform::clipLength(audio_clips[i]) + dt;
    }
    // A sequence doesn't loop, whatever the handler's loop option says.
    stream->setLoop(false);
    stream->Play(audio_clips, ignore_pause, has_intervals ? intervals : std::vector<float>{}, group);
  } else {
    stream->setLoop(loop);
    stream->Play(audio_clips[0], ignore_pause, group);
    length = platform::clipLength(audio_clips[0]);
  }
  stream->setVolume(volume);
  stream->setPitch(pitch);
  playingSound = PlayingSound::create(stream, std::max(0.0f, length + dt), sequence);
  return playingSound;
}

// ---------------------------------------------------------------- AudioController

AudioHandler AudioController::Play(const std::string& snd_name) {
  auto clip = ClipRegistry::GetSound(snd_name);
  // An unknown name yields a handler without clips, whose Start plays nothing, so the caller's
  // chain of setters still works.
  if (!clip) return AudioHandler();
  return AudioHandler({clip});
}

AudioHandler AudioController::Play(const std::vector<std::string>& names) {
  if (names.empty()) {
    eng::log::error("ArgumentNull - Audio clip names can not be empty!");
    return AudioHandler();
  }
  std::vector<platform::ClipRef> clips;
  std::vector<float> pauses;
  float pending = 0;
  for (auto& name : names) {
    // A pause entry adds to the gap before the next clip that is found. "a", a pause of 0.5, a
    // pause of 1 and "b" give the pauses {0, 1.5}. Text that isn't a number to its end adds
    // nothing, a name without a clip passes the pending gap on, and a pause after the last clip is
    // lost.
    if (name.rfind(PAUSE, 0) == 0) {
      std::string rest = name.substr(2);
      float value = 0;
      auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
      if (ec == std::errc() && ptr == rest.data() + rest.size()) pending += value;
      continue;
    }
    if (auto clip = ClipRegistry::GetSound(name)) {
      clips.push_back(clip);
      pauses.push_back(pending);
      pending = 0;
    }
  }
  if (clips.empty()) {
    eng::log::error("No sound was found for a queue! Args: " + argsText(names));
    return AudioHandler();
  }
  AudioHandler handler(std::move(clips));
  handler.Intervals(std::move(pauses));
  return handler;
}

namespace {
void traceSound(const AudioHandler& h, const std::string& name, float length) {
  eng::trace::write("sound", {{"name", name},
                              {"group", std::string(groupName(h.stream_group))},
                              {"volume", h.volume},
                              {"loop", h.loop},
                              {"length", length}});
}
}  // namespace

float AudioController::PlaySound(const std::string& snd_name, StreamGroup group, float volume_override, bool loop) {
  AudioHandler h = Play(snd_name);
  // The options must be set before Start, which would otherwise refuse the group.
  h.Group(group).Volume(volume_override).Loop(loop);
  auto handle = h.Start();
  float length = handle->isPlaying ? handle->Length() : 0.0f;
  if (handle->isPlaying) traceSound(h, snd_name, length);
  return length;
}

float AudioController::PlaySound(const std::vector<std::string>& snd_names, StreamGroup group, float interval,
                                 float volume_override, bool loop) {
  AudioHandler h = Play(snd_names);
  h.Group(group).Volume(volume_override).Loop(loop);
  // There is one value per name, pauses and unknown names included; AddIntervals uses only as many
  // as there are clips. The interval also delays the first clip.
  if (interval > 0) h.AddIntervals(std::vector<float>(snd_names.size(), interval));
  auto handle = h.Start();
  float length = handle->isPlaying ? handle->Length() : 0.0f;
  if (handle->isPlaying) traceSound(h, argsText(snd_names), length);
  return length;
}

float AudioController::PlayMusic(const std::string& snd_name, float volume_override, bool loop) {
  AudioHandler h = Play(snd_name);
  // With duplicates off, asking for the track that is already playing makes Start return before it
  // touches the group, so the music runs on without a restart.
  h.Group(StreamGroup::MUSIC).Volume(volume_override).AllowDuplicate(false).Loop(loop);
  auto handle = h.Start();
  float left = handle->TimeLeft();
  if (handle->isPlaying) traceSound(h, snd_name, left);
  return left;
}

int AudioController::StopSound(const std::string& snd_name) {
  if (snd_name.empty()) return 0;
  int stopped = 0;
  for (auto& g : C().groups)
    if (g) stopped += g->StopSound(snd_name);
  return stopped;
}

bool AudioController::IsSoundPlaying(const std::string& snd_name) {
  for (auto& g : C().groups)
    if (g && g->IsSoundPlaying(snd_name)) return true;
  return false;
}

void AudioController::Release(bool leave_music) {
  for (auto& g : C().groups) {
    if (!g || (leave_music && g->stream_type() == StreamGroup::MUSIC)) continue;
    g->Release();
  }
}

void AudioController::Pause(bool param) { platform::setListenerPaused(param); }

AudioStreamContainer* AudioController::GetGroup(StreamGroup group) {
  // A value beyond the groups gives null, and so does a valid group before StaticStartup or after
  // Reset. Callers have to check the pointer.
  auto index = static_cast<std::size_t>(group);
  return index < C().groups.size() ? C().groups[index].get() : nullptr;
}

void AudioController::SetMusicVolume(float volume) {
  if (auto* g = GetGroup(StreamGroup::MUSIC)) g->SetVolume(volume);
}

void AudioController::MuteAllStreams(bool param, bool save_settings) {
  for (auto& g : C().groups)
    if (g) g->Mute(param, save_settings);
}

void AudioController::StaticStartup() {
  platform::setListenerPaused(false);
  auto& c = C();
  // Running this again replaces the containers, so a pointer obtained earlier from GetGroup must
  // not be kept across a startup.
  for (int i = 0; i < kStreamGroupCount; ++i)
    c.groups[static_cast<std::size_t>(i)] = std::make_unique<AudioStreamContainer>(static_cast<StreamGroup>(i));
  // While the screen is covered for a scene switch, every sound but music stops.
  if (c.obscured_token) SceneLoader::OnScreenObscured().remove(c.obscured_token);
  // The token is kept so that another startup can remove this listener first and not end up with
  // two of them.
  c.obscured_token = SceneLoader::OnScreenObscured().add([] { Release(true); });
}

void AudioController::Reset() {
  auto& c = C();
  // Leaves empty slots until the next StaticStartup, which is why the loops over the groups test
  // each pointer.
  for (auto& g : c.groups) g.reset();
  c.obscured_token = 0;
  ClipRegistry::Reset();
  debug_mode = false;
}

}  // namespace Zell::Audio
