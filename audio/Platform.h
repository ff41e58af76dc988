#pragma once
// The engine's audio as the sound framework uses it: clips, sources and the listener. Every call
// into engine/audio goes through here.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace Zell::Audio::platform {

using Clip = eng::AudioClip;
using ClipRef = eng::AudioClipRef;
using Source = eng::AudioSource;

inline std::string clipName(const ClipRef& c) { return c ? c->name() : std::string(); }
inline float clipLength(const ClipRef& c) { return c ? static_cast<float>(c->length()) : 0.0f; }
// Starts decoding what a scene file names (clip paths, and the names `lookup` knows) while it loads.
inline void prefetchClipsNamedIn(const nlohmann::json& tree, const std::function<ClipRef(const std::string&)>& lookup) {
  eng::AudioClips::prefetchNamedIn(tree, lookup);
}
inline std::vector<ClipRef> loadAllClips(const std::string& folder) {
  std::string f = folder;
  while (!f.empty() && f.back() == '/') f.pop_back();
  return eng::AudioClips::loadFolder(f);
}

inline void setPlayOnWake(Source& s, bool on) { s.playOnAwake = on; }
inline void setClip(Source& s, ClipRef c) { s.clip = std::move(c); }
inline ClipRef clip(const Source& s) { return s.clip; }
inline void play(Source& s) { s.Play(); }
inline void stop(Source& s) { s.Stop(); }
inline bool loop(const Source& s) { return s.loop; }
inline void setLoop(Source& s, bool l) { s.loop = l; }
inline void setVolume(Source& s, float v) { s.volume = v; }
inline float pitch(const Source& s) { return s.pitch; }
inline void setPitch(Source& s, float p) { s.pitch = p; }
inline void setMute(Source& s, bool m) { s.mute = m; }
inline float position(const Source& s) { return static_cast<float>(s.time()); }
inline bool ignoresListenerPause(const Source& s) { return s.ignoreListenerPause; }
inline void setIgnoreListenerPause(Source& s, bool i) { s.ignoreListenerPause = i; }
inline void setListenerPaused(bool paused) { eng::AudioListener::setPause(paused); }

}  // namespace Zell::Audio::platform
