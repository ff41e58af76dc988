#pragma once
// The audio engine module: opens the output (SDL audio device in window mode, optional WAV file
// with --audio-out) and advances the mixer once per frame by the frame's unscaled delta time.

#include <string>

namespace eng {

class AudioSystem {
 public:
  static bool deviceOpen();
  static bool writingFile();
  // Frames mixed since the engine started (0 when nothing is mixed).
  static long long framesMixed();
};

}  // namespace eng
