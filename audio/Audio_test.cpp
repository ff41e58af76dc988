// The audio controller and its streams: returned lengths, groups, pools, volumes and stops.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "audio/AudioController.h"
#include "audio/AudioTestSession.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Workers.h"
#include "engine/testing/AssetRoot.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "framework/Scenes.h"
#include "BuildPaths.h"

using namespace Zell::Audio;

namespace {

// One frame of the test game, which takes 60 steps per second. Returned lengths include whole
// frames, so the expected values are built from it.
constexpr float kDt = 1.0f / 60.0f;

// A running game with seven registered tones. The lengths given here in seconds are what the
// numbers in the tests rest on, and clips are played by file name, without their folder.
class AudioTest : public audiotest::AudioSessionTest {
 protected:
  void SetUp() override {
    // A fatal assertion inside start leaves only start itself; this wrapper also ends SetUp.
    ASSERT_NO_FATAL_FAILURE(start(
        {"InitScene", "MainMenu", "ChoosBithday"},
        {{"NonLanguage/Button - Click", 0.25}, {"NonLanguage/fx2", 2.0}, {"NonLanguage/GameBackground", 3.0},
         {"NonLanguage/Tune2", 3.0}, {"MultiLanguage/English/a", 1.0}, {"MultiLanguage/English/b", 2.0},
         {"MultiLanguage/English/line", 2.0}}));
    game->step();  // a first frame, so the last frame's duration is one frame
    registerClips();
  }
  AudioStreamContainer& group(StreamGroup g) { return *AudioController::GetGroup(g); }
};

}  // namespace

// A clip counts its gap, its length and one frame, and a list of several clips adds one closing
// frame. With the 0.5 s pause that gives 1 + 2.5 + 3/60 = 3.55 s. An interval of 0.25 also goes
// before the first clip and adds to the pause: 1.25 + 2.75 + 3/60 = 4.05 s.
TEST_F(AudioTest, ReturnedLengthsTimeTheScenes) {
  struct Case {
    const char* name;
    std::function<float()> play;
    float expected;
  };
  std::vector<Case> cases = {
      {"one voice clip", [] { return AudioController::PlaySound("line", StreamGroup::VOICE); }, 2.0f + kDt},
      {"a list with a pause",
       [] { return AudioController::PlaySound(std::vector<std::string>{"a", "||0.5", "b"}, StreamGroup::VOICE); },
       (0 + 1 + kDt) + (0.5f + 2 + kDt) + kDt},
      {"a list with an interval",
       [] { return AudioController::PlaySound(std::vector<std::string>{"a", "||0.5", "b"}, StreamGroup::VOICE, 0.25f); },
       (0.25f + 1 + kDt) + (0.75f + 2 + kDt) + kDt},
      {"a trailing pause is dropped",
       [] { return AudioController::PlaySound(std::vector<std::string>{"a", "||3"}, StreamGroup::VOICE); }, 1 + kDt},
      {"a missing clip", [] { return AudioController::PlaySound("nothing-here"); }, 0},
      {"only a pause", [] { return AudioController::PlaySound(std::vector<std::string>{"||1"}); }, 0},
  };
  for (auto& c : cases) {
    // Silences the previous case, so each one starts with nothing playing.
    AudioController::Release();
    // The tolerance is far below a frame's 0.0167 s, so one frame too many or too few fails.
    EXPECT_NEAR(c.play(), c.expected, 1e-4) << c.name;
  }
  EXPECT_TRUE(said("LocalizationManager: Sound [nothing-here] not found!"));
  EXPECT_TRUE(said("No sound was found for a queue! Args: [||1]"));
}

TEST_F(AudioTest, MusicIsSoloAndWithoutDuplicates) {
  // Looping music returns its bare length: with an added frame it would be 3.0167 and miss the
  // tolerance.
  EXPECT_NEAR(AudioController::PlayMusic("GameBackground", 0.5f), 3.0f, 1e-3);
  EXPECT_FLOAT_EQ(AudioController::PlayMusic("GameBackground"), 0.0f) << "the running music goes on";
  game->runSeconds(1.0);
  EXPECT_TRUE(AudioController::IsSoundPlaying("GameBackground"));
  AudioController::PlayMusic("Tune2");
  EXPECT_FALSE(AudioController::IsSoundPlaying("GameBackground"));
  EXPECT_TRUE(AudioController::IsSoundPlaying("Tune2"));
  // Longer than the 3 s clip, so it can still be playing only by having started over.
  game->runSeconds(5.0);
  EXPECT_TRUE(AudioController::IsSoundPlaying("Tune2")) << "music loops";
}

TEST_F(AudioTest, StopsAndReleases) {
  AudioController::PlaySound("Button - Click");
  AudioController::PlaySound("line", StreamGroup::VOICE);
  AudioController::PlayMusic("GameBackground");
  EXPECT_FALSE(AudioController::IsSoundPlaying("button - click")) << "the playing test is exact";
  // An empty name must not reach the streams, where it would match every sound.
  EXPECT_EQ(AudioController::StopSound(""), 0);
  EXPECT_EQ(AudioController::StopSound("button - click"), 1) << "stopping ignores case";
  EXPECT_FALSE(AudioController::IsSoundPlaying("Button - Click"));
  AudioController::Release(true);
  EXPECT_FALSE(AudioController::IsSoundPlaying("line"));
  EXPECT_TRUE(AudioController::IsSoundPlaying("GameBackground"));
  AudioController::Release();
  // An empty name asks whether anything at all is playing.
  EXPECT_FALSE(AudioController::IsSoundPlaying(""));
}

TEST_F(AudioTest, ASceneSwitchSilencesEverythingButMusic) {
  // Lets the start-up's own transition finish, so that the switch below is the only one under way.
  ASSERT_TRUE(game->runUntil([] { return !Zell::SceneLoader::in_transition(); }, 3));
  AudioController::PlaySound("line", StreamGroup::VOICE);
  AudioController::PlayMusic("GameBackground");
  Zell::SceneLoader::SwitchToScene(Zell::Scenes::ChoosBithday, Zell::TransitionMethod::None);
  // Checked without a single step in between: the voice must stop during the call itself.
  EXPECT_FALSE(AudioController::IsSoundPlaying("line"));
  EXPECT_TRUE(AudioController::IsSoundPlaying("GameBackground"));
}

TEST_F(AudioTest, ClipsEndByThemselvesAndStreamsAreReused) {
  auto& fx = group(StreamGroup::FX);
  AudioController::PlaySound("fx2");
  // The clip lasts 2 s; the checks at 1.9 s and 2.1 s leave a margin of several frames on both
  // sides.
  game->runSeconds(1.9);
  EXPECT_TRUE(AudioController::IsSoundPlaying("fx2"));
  game->runSeconds(0.2);
  EXPECT_FALSE(AudioController::IsSoundPlaying("fx2"));
  std::size_t streams = fx.streamCount();
  AudioController::PlaySound("fx2");
  EXPECT_EQ(fx.streamCount(), streams) << "an idle stream is used again";
  // The first sound still holds the only idle stream, so this one needs a new stream.
  AudioController::PlaySound("fx2");
  EXPECT_EQ(fx.streamCount(), streams + 1) << "duplicates are allowed by default";
}

TEST_F(AudioTest, GroupVolumesScaleEachStreamsOwnVolume) {
  auto& fx = group(StreamGroup::FX);
  // Holds only while no FX volume is stored: the default 0.7 times the fallback factor 1.
  ASSERT_FLOAT_EQ(fx.Volume(), 0.7f);
  auto handle = AudioController::Play("fx2").Volume(0.5f).Start();
  ASSERT_TRUE(handle->isPlaying);
  eng::AudioSource* src = handle->stream->source();
  // 0.5 of its own times the group's 0.7.
  EXPECT_NEAR(src->volume, 0.35f, 1e-6);
  fx.SetVolume(1.0f);
  EXPECT_NEAR(src->volume, 0.5f, 1e-6);
  // What is stored is the factor on the default, 1 / 0.7 or about 1.43, not the volume 1.
  EXPECT_NEAR(eng::Prefs::getFloat("volumeFX"), 1.0f / 0.7f, 1e-5);
  // A group volume of 0 does not lose the stream's own volume.
  fx.SetVolume(0.0f);
  EXPECT_FLOAT_EQ(src->volume, 0.0f);
  fx.SetVolume(0.8f);
  EXPECT_NEAR(src->volume, 0.4f, 1e-6);
  EXPECT_NEAR(handle->stream->volume(), 0.5f, 1e-6);
}

TEST_F(AudioTest, MutingAppliesNowAndToLaterSounds) {
  auto first = AudioController::Play("fx2").Start();
  AudioController::MuteAllStreams(true);
  EXPECT_TRUE(first->stream->source()->mute);
  // The first sound was muted by the group's event. This one starts afterwards and has to take the
  // mute from the container when it plays.
  auto later = AudioController::Play("Button - Click").Start();
  EXPECT_TRUE(later->stream->source()->mute);
  AudioController::MuteAllStreams(false);
  EXPECT_FALSE(first->stream->source()->mute);
  EXPECT_FALSE(group(StreamGroup::MUSIC).IsMuted());
}

TEST_F(AudioTest, AGroupStopEndsASequenceOnce) {
  auto handle = AudioController::Play(std::vector<std::string>{"a", "b"}).Group(StreamGroup::VOICE).Start();
  ASSERT_TRUE(handle->isPlaying);
  int completions = 0;
  // Added after Start, because starting a sound empties the list of handlers.
  handle->stream->OnComplete.add([&] { ++completions; });
  float full = handle->Length();
  // By now "a" (1 s) is over and "b" is on the source, so the sequence answers to "b".
  game->runSeconds(1.5);
  EXPECT_FLOAT_EQ(handle->TimeLeft(), full) << "a sequence reports its whole length while it plays";
  EXPECT_EQ(AudioController::GetGroup(StreamGroup::VOICE)->StopSound("b"), 1);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(handle->isPlaying);
  AudioController::Release();
  // Runs past the time at which "b" would have ended, so a routine that survived the stop would
  // get its chance to show up.
  game->runSeconds(2);
  EXPECT_EQ(completions, 1);
}

TEST_F(AudioTest, ASequencePlaysItsClipsInOrderWithTheirGaps) {
  // "a" plays until about 1.02 s, the gap lasts until about 1.52 s and "b" ends near 3.54 s. The
  // checks fall at 0.5, 1.3, 1.8 and 3.8 s, well inside each stretch.
  AudioController::PlaySound(std::vector<std::string>{"a", "||0.5", "b"}, StreamGroup::VOICE);
  game->runSeconds(0.5);
  EXPECT_TRUE(AudioController::IsSoundPlaying("a"));
  game->runSeconds(0.8);  // 1.3 s: in the gap
  EXPECT_FALSE(AudioController::IsSoundPlaying("b"));
  game->runSeconds(0.5);  // 1.8 s
  EXPECT_TRUE(AudioController::IsSoundPlaying("b"));
  game->runSeconds(2.0);
  EXPECT_FALSE(AudioController::IsSoundPlaying(""));
}

TEST_F(AudioTest, TimeLeftFollowsPitch) {
  auto handle = AudioController::Play("fx2").Start();
  game->runSeconds(0.5);
  handle->Pitch(2.0f);
  // After 0.5 s at normal speed 1.5 s of the clip remain, which take 0.75 s at double speed. The
  // tolerance is a little over one frame.
  EXPECT_NEAR(handle->TimeLeft(), (2.0f - 0.5f) / 2.0f, 0.02f);
  // Just past the new end. At the old speed 0.7 s would still be left, so a wait that kept its
  // first end time would fail here.
  game->runSeconds(0.8);
  EXPECT_FALSE(handle->isPlaying) << "at double speed the clip ends sooner";
}

TEST_F(AudioTest, AStreamWithoutItsSourceIsNeverHandedOutAgain) {
  auto handle = AudioController::Play("Button - Click").Start();
  // Keeps the stream itself, since the handle lets go of it when the sound stops.
  auto stream = handle->stream;
  handle->Stop();
  // The stream is idle in the pool at this point, so the next request comes upon it first and has
  // to drop it.
  eng::GameObject::destroyImmediate(stream->source());
  EXPECT_FALSE(stream->usable());
  auto next = AudioController::Play("Button - Click").Start();
  ASSERT_TRUE(next->isPlaying);
  EXPECT_NE(next->stream, stream);
  // A stream whose source is gone stays idle and says why.
  stream->Play(platform::ClipRef(ClipRegistry::GetSound("fx2")), false, AudioController::GetGroup(StreamGroup::FX));
  EXPECT_FALSE(stream->is_busy());
  EXPECT_TRUE(said("AudioStream: Play is called on null AudioSource"));
}

TEST_F(AudioTest, APausedGameDoesNotEndItsSoundsEarly) {
  AudioController::PlaySound("fx2");
  // Zero time scale halts the game clock by which this sound's end is timed, and the pause below
  // holds the audio. Both are needed for the wait and the clip to stay in step.
  eng::Time::setTimeScale(0);
  AudioController::Pause(true);
  game->step(240);  // four seconds of real time
  EXPECT_TRUE(AudioController::IsSoundPlaying("fx2"));
  eng::Time::setTimeScale(1);
  AudioController::Pause(false);
  // None of the clip was used up during the pause, so its full 2 s still have to pass.
  game->runSeconds(2.1);
  EXPECT_FALSE(AudioController::IsSoundPlaying("fx2"));
}

TEST_F(AudioTest, StartOnlySettingsAreRefusedAfterTheStart) {
  auto request = AudioController::Play("fx2");
  request.Start();
  // Each of these four calls must log a refusal and leave its setting as it was, but still return
  // the request so the chain goes on.
  request.Group(StreamGroup::VOICE).IgnorePause(true).AllowDuplicate(false).Intervals({1});
  for (const char* label : {"Group", "Ignore Pause", "AllowDuplicate", "Intervals"})
    EXPECT_TRUE(said(std::string("AudioController: Can't be changed ") + label + " after start")) << label;
  EXPECT_EQ(request.stream_group, StreamGroup::FX);
  request.Start();
  EXPECT_TRUE(said("AudioController: Sound [fx2] playback has been already started"));
}

namespace {

// A prop that names its sound as the game's props do: by the registry's name.
struct NamedSoundProp : eng::Component {
  std::string sound;
};
// Makes the type known under the name and field key that the scene file below uses.
FB_COMPONENT(NamedSoundProp, "NamedSoundProp") { r.field("sound", &NamedSoundProp::sound); }

}  // namespace

// The sounds a scene's file names start decoding while it loads, so their first play does not wait
// for them; the registry's other clips stay known by their headers alone.
TEST(ClipRegistryTest, TheSoundsASceneNamesDecodeWhileItLoads) {
  const eng::testing::AssetRoot root("fb-audio-scene-sounds");
  root.buildList({"InitScene", "MainMenu", "ChoosBithday"});
  root.write("scenes/ChoosBithday.json",
             R"({"objects": [{"name": "Door", "components": [{"type": "NamedSoundProp", "sound": "Knock"}]}]})");
  // Two copies of the same recording: the scene names "Knock", while "Other" is the control that
  // must stay undecoded.
  for (const char* name : {"Knock", "Other"})
    root.copy(std::filesystem::path(FB_TEST_FIXTURES) / "audio" / "tone_22050_mono_0.5s.ogg",
              std::string("resources/Sounds/NonLanguage/") + name + ".ogg");
  {
    auto o = root.options();
    o.tweak = [&](eng::EngineConfig& c) { c.audio_out = root / "mix.wav"; };  // the mix goes somewhere
    eng::testing::HeadlessGame game(o);
    ASSERT_TRUE(game.ok());
    // The start-up's own way to the first scene ends first.
    ASSERT_TRUE(game.runUntil(
        [] { return eng::SceneManager::activeSceneBuildIndex() > 0 && !Zell::SceneLoader::in_transition(); }, 20));
    ClipRegistry::InitNonLanguage();
    // Found in lower case although the files are capitalised: the registry's lookup ignores case.
    auto knock = ClipRegistry::FindSound("knock"), other = ClipRegistry::FindSound("other");
    ASSERT_TRUE(knock && other);
    // Registering alone must not decode; otherwise the check after the switch would prove nothing.
    EXPECT_FALSE(knock->decoded());

    Zell::SceneLoader::SwitchToScene(Zell::Scenes::ChoosBithday, Zell::TransitionMethod::None);
    game.step();  // the file is read
    // Decoding runs on worker threads; waiting for them keeps the result from depending on their
    // timing.
    eng::Workers::drain();
    EXPECT_TRUE(knock->decoded());
    EXPECT_FALSE(other->decoded());
    ASSERT_TRUE(game.runUntil([] { return eng::SceneManager::activeSceneName() == "ChoosBithday"; }, 3));

    std::vector<std::string> errors;
    const int sink = eng::log::addSink([&](eng::LogLevel l, std::string_view t) {
      if (l >= eng::LogLevel::Error) errors.emplace_back(t);
    });
    // Of the two lookups only GetSound reports a missing clip, so exactly one error is expected in
    // the end.
    EXPECT_FALSE(ClipRegistry::FindSound("nothing"));  // asked quietly
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(ClipRegistry::GetSound("nothing"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("LocalizationManager: Sound [nothing] not found!"), std::string::npos);
    // The sink writes into errors, which is destroyed before the game because it was declared
    // later. Anything logged while the game shuts down would otherwise reach a dead vector.
    eng::log::removeSink(sink);
  }
}
