#pragma once
// For the audio controller's tests: a game on a temporary asset root of steady tones (8 kHz WAV
// files) and the scenes it is given, with the warnings and errors it logs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/ClipRegistry.h"
#include "engine/core/Log.h"
#include "engine/testing/AssetRoot.h"
#include "engine/testing/HeadlessGame.h"

namespace audiotest {

// A tone under resources/Sounds/ and the seconds it lasts.
using Tone = std::pair<std::string, double>;

class AudioSessionTest : public ::testing::Test {
  eng::testing::AssetRoot root_{"fb-audio"};  // outlives the game on it

 protected:
  AudioSessionTest()
      : sink_(eng::log::addSink([this](eng::LogLevel l, std::string_view t) {
          if (l >= eng::LogLevel::Warning) messages.emplace_back(t);
        })) {}
  ~AudioSessionTest() override { eng::log::removeSink(sink_); }

  // Starts the game on the build list `scenes` (empty scenes) and `tones`.
  void start(const std::vector<std::string>& scenes, const std::vector<Tone>& tones) {
    root_.buildList(scenes);
    for (const auto& [path, seconds] : tones) root_.tone("resources/Sounds/" + path + ".wav", seconds);
    game = std::make_unique<eng::testing::HeadlessGame>(root_.options());
    ASSERT_TRUE(game->ok());
  }
  // The registry of the language-independent clips and of the English ones.
  static void registerClips() {
    Zell::Audio::ClipRegistry::InitNonLanguage();
    Zell::Audio::ClipRegistry::InitLanguage("English");
  }
  void TearDown() override { game.reset(); }
  bool said(std::string_view text) const {
    for (auto& m : messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> messages;  // what the game warned of; made before the sink that fills it

 private:
  int sink_;

 protected:
  std::unique_ptr<eng::testing::HeadlessGame> game;
};

}  // namespace audiotest
