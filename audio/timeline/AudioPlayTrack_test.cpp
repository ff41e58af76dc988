// Timeline sounds go through the audio controller: group volumes and mutes, the solo music group,
// the duplicate rule, clip durations at a pitch, silent clips, stops when play leaves a clip.

#include "audio/timeline/AudioPlayTrack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/AudioTestSession.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/support/SettledIn.h"

using namespace Zell::Audio;

namespace {

class TimelineAudioTest : public audiotest::AudioSessionTest {
 protected:
  void SetUp() override {
    // A fatal failure inside start() would only leave start() itself; the macro makes SetUp return
    // as well.
    ASSERT_NO_FATAL_FAILURE(start({"InitScene", "MainMenu"},
                                  {{"NonLanguage/pop", 1.0}, {"NonLanguage/tune_a", 4.0}, {"NonLanguage/tune_b", 4.0},
                                   {"MultiLanguage/English/line", 2.0}}));
    // Objects of the test live in the first scene.
    ASSERT_TRUE(game->runUntil(fbtest::settledIn("MainMenu"), 5));
    registerClips();
    messages.clear();  // what the bare fixture says at start
  }
  // A director on a new object playing the timeline given as JSON.
  eng::PlayableDirector* director(const std::string& json, bool unscaled = false) {
    auto asset = eng::timeline::TimelineAsset::fromJson(nlohmann::json::parse(json), "test");
    EXPECT_TRUE(asset);
    eng::GameObject* go = eng::GameObject::create("Director");
    // The object stays inactive until the director has its playOnAwake, update mode and timeline,
    // so it does not become active half set up.
    go->setActive(false);
    auto* d = go->addComponent<eng::PlayableDirector>();
    d->playOnAwake = false;
    if (unscaled) d->timeUpdateMode = eng::DirectorUpdateMode::UnscaledGameTime;
    d->setPlayable(std::shared_ptr<const eng::timeline::TimelineAsset>(asset));
    go->setActive(true);
    return d;
  }
  // A group without a parent object counts as having no sources.
  static std::vector<eng::AudioSource*> sources(StreamGroup g) {
    eng::GameObject* parent = AudioController::GetGroup(g)->src_parent();
    return parent ? parent->getComponents<eng::AudioSource>() : std::vector<eng::AudioSource*>{};
  }
  // The sources of a group that are playing `clip`.
  std::vector<eng::AudioSource*> playing(StreamGroup g, const std::string& clip) {
    std::vector<eng::AudioSource*> out;
    // Sources are matched by clip name, so the tests can count how many play the same sound at
    // once.
    for (auto* s : sources(g))
      if (s->isPlaying() && s->clip && s->clip->name() == clip) out.push_back(s);
    return out;
  }
};

// The pop's clip covers 0.5 to 1.5 s and the line's clip 0.5 to 1.0 s. The checks fall at about
// 0.3 s (neither sounds), 0.6 s (both sound) and 1.1 s (only the pop is left).
TEST_F(TimelineAudioTest, SoundsFollowTheirGroupsVolumeAndMuteAndStopWhenPlayLeavesTheClip) {
  auto* d = director(R"({"tracks": [{"name": "Fx", "type": "AudioPlay", "data": {"group": "FX"},
      "clips": [{"start": 0.5, "duration": 1, "data": {"clip": "Sounds/NonLanguage/pop", "volume": 0.5}},
                {"start": 0.5, "duration": 0.5, "data": {"clipName": "line"}}]}]})");
  d->play();
  game->runSeconds(0.3);
  EXPECT_TRUE(playing(StreamGroup::FX, "pop").empty()) << "not before its clip";
  game->runSeconds(0.3);
  auto pops = playing(StreamGroup::FX, "pop");
  ASSERT_EQ(pops.size(), 1u);
  // The source's volume is the clip's own 0.5 times the volume of its group.
  EXPECT_NEAR(pops[0]->volume, 0.5f * AudioController::GetGroup(StreamGroup::FX)->Volume(), 1e-4f);
  EXPECT_EQ(playing(StreamGroup::FX, "line").size(), 1u) << "a name is looked up among the voice clips";
  AudioController::GetGroup(StreamGroup::FX)->SetVolume(0.2f);
  // 0.5 * 0.2 = 0.1: a new group volume reaches a source that is already playing.
  EXPECT_NEAR(pops[0]->volume, 0.1f, 1e-4f);
  AudioController::GetGroup(StreamGroup::FX)->Mute(true);
  EXPECT_TRUE(pops[0]->mute);
  AudioController::GetGroup(StreamGroup::FX)->Mute(false);

  // Play leaves the 0.5 s clip first (its 2 s line is cut short), then the pop's clip.
  game->runSeconds(0.5);
  EXPECT_TRUE(playing(StreamGroup::FX, "line").empty());
  EXPECT_EQ(playing(StreamGroup::FX, "pop").size(), 1u);
  // At about 1.1 s the pop's clip still has some 0.4 s to run, so it is the pause that silences
  // it.
  d->pause();
  EXPECT_TRUE(playing(StreamGroup::FX, "pop").empty()) << "pausing the timeline stops its sounds";
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// First two overlapping music clips, then one sound requested twice in FX, with duplicates refused
// and allowed.
TEST_F(TimelineAudioTest, TheMusicGroupIsSoloAndATrackMayRefuseDuplicates) {
  auto* music = director(R"({"tracks": [{"name": "Music", "type": "AudioPlay", "data": {"group": "MUSIC"},
      "clips": [{"start": 0, "duration": 4, "data": {"clip": "Sounds/NonLanguage/tune_a"}},
                {"start": 1, "duration": 3, "data": {"clip": "Sounds/NonLanguage/tune_b"}}]}]})");
  music->play();
  game->runSeconds(0.5);
  EXPECT_EQ(playing(StreamGroup::MUSIC, "tune_a").size(), 1u);
  game->runSeconds(1.0);
  // Now at about 1.5 s. The clip of tune_a runs until 4 s, so its silence comes from the start of
  // tune_b at 1 s and not from its own end.
  EXPECT_TRUE(playing(StreamGroup::MUSIC, "tune_a").empty()) << "the second clip stops the first";
  EXPECT_EQ(playing(StreamGroup::MUSIC, "tune_b").size(), 1u);

  struct Case {
    bool allow;
    std::size_t expected;
  };
  for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
    SCOPED_TRACE(c.allow ? "duplicates allowed" : "no duplicates");
    AudioController::Release();
    // This pop comes straight from the controller. The timeline then asks for the same sound:
    // refused, one source plays it; allowed, two do.
    AudioController::PlaySound("pop", StreamGroup::FX);
    auto* d = director(std::string(R"({"tracks": [{"name": "Fx", "type": "AudioPlay", "data": {"group": "FX", "allowDuplicate": )") +
                       (c.allow ? "true" : "false") +
                       R"(}, "clips": [{"start": 0, "duration": 1, "data": {"clip": "Sounds/NonLanguage/pop"}}]}]})");
    d->play();
    game->step(2);
    EXPECT_EQ(playing(StreamGroup::FX, "pop").size(), c.expected);
    d->stop();
  }
}

// Builds assets straight from clip data, without a director or track, so the request has just what
// the data set.
TEST_F(TimelineAudioTest, ClipAssetsKnowTheirLengthLabelAndLooping) {
  struct Case {
    const char* data;
    double duration;
    const char* label;
    bool loops;
  };
  // The pop's 1 s becomes 1 / 2 = 0.5 s and 1 / 0.5 = 2 s, and pitch 0 gives 0. "LINE" finds the
  // clip "line" because lookups ignore case, but the label keeps the spelling of the data. An
  // empty or absent name gives no clip, hence 0 s and the default label.
  for (const Case& c : {Case{R"({"clip": "Sounds/NonLanguage/pop"})", 1.0, "pop", false},
                        Case{R"({"clip": "Sounds/NonLanguage/pop", "pitch": 2})", 0.5, "pop", false},
                        Case{R"({"clip": "Sounds/NonLanguage/pop", "pitch": -0.5})", 2.0, "pop", false},
                        Case{R"({"clip": "Sounds/NonLanguage/pop", "pitch": 0})", 0.0, "pop", false},
                        Case{R"({"clipName": "LINE", "loop": true})", 2.0, "LINE", true},
                        Case{R"({"clipName": ""})", 0.0, "Audio In Resources", false},
                        Case{R"({})", 0.0, "Audio In Resources", false}}) {
    SCOPED_TRACE(c.data);
    auto asset = AudioPlayAsset::FromClipData(nlohmann::json::parse(c.data), "test");
    asset->Build(false);
    EXPECT_NEAR(asset->duration(), c.duration, 1e-6);
    EXPECT_EQ(asset->VisibleName(), c.label);
    EXPECT_EQ(asset->clipCaps(), c.loops);
  }
  // An asset that never got a clip falls back to its default label.
  AudioPlayClip none;
  EXPECT_EQ(none.VisibleName(), "Audio Clip");
  EXPECT_EQ(AudioPlayTrack::fromJson(nlohmann::json::parse(R"({"group": "VOICE"})"), "t").DisplayName(), "Play VOICE");
  // Pitch 0, an empty name and empty data are accepted values and must not be logged.
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// The three clips are silent for different reasons: an empty name, a missing resource and a name
// the registry does not know. The unscaled director also sends these empty requests through the
// IgnorePause branch of Use.
TEST_F(TimelineAudioTest, ASilentClipPlaysNothingAndBrokenDataAreLogged) {
  auto* d = director(R"({"tracks": [{"name": "Voice", "type": "AudioPlay", "data": {"group": "LOUD"},
      "clips": [{"start": 0, "duration": 1, "data": {"clipName": ""}},
                {"start": 0, "duration": 1, "data": {"clip": "Sounds/NonLanguage/missing"}},
                {"start": 0, "duration": 1, "data": {"clipName": "nowhere"}}]}]})", true);
  d->play();
  game->step(3);
  // The unknown group "LOUD" falls back to FX, but all three groups are checked, so a sound that
  // strayed into another group would fail the test too.
  for (StreamGroup g : {StreamGroup::FX, StreamGroup::VOICE, StreamGroup::MUSIC})
    for (auto* s : sources(g)) EXPECT_FALSE(s->isPlaying());
  // Searches for a part of a message, since the timeline's messages begin with a label naming the
  // track and clip.
  auto has = [&](std::string_view text) {
    for (auto& m : messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("\"group\" must be FX, VOICE or MUSIC"));
  EXPECT_TRUE(has("no sound Sounds/NonLanguage/missing"));
  EXPECT_TRUE(has("Sound [nowhere] not found"));
}

}  // namespace
