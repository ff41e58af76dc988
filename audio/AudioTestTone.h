#pragma once
// For audio tests: a WAV file of a steady tone (8 kHz, mono) that lasts `seconds`.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace audiotest {

inline void writeTone(const std::filesystem::path& file, double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * 8000), 0.1f);
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(eng::WavWriter::writeFile(file, 8000, 1, samples));
}

}  // namespace audiotest
