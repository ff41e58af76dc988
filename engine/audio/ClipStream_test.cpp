#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/ClipStream.h"
#include "engine/core/Log.h"
#include "engine/core/Workers.h"
#include "engine/testing/HeadlessGame.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;
using eng::AudioClip;
using eng::AudioClipRef;
using eng::AudioMixer;
using eng::AudioVoice;

namespace {

constexpr std::int64_t kBlock = 735;  // one 60 Hz frame of the mix

struct Lines {
  std::vector<std::string> lines;
  int token;
  Lines() : token(eng::log::addSink([this](eng::LogLevel, std::string_view t) { lines.emplace_back(t); })) {}
  ~Lines() { eng::log::removeSink(token); }
  int count(std::string_view part) const {
    int n = 0;
    for (auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

// Holds every worker thread until let go: the stream's jobs cannot run meanwhile.
struct HoldWorkers {
  std::mutex mutex;
  std::condition_variable cv;
  std::size_t running = 0;
  bool go = false;
  HoldWorkers() {
    for (std::size_t i = 0; i < eng::Workers::threadCount(); ++i)
      eng::Workers::submit([this] {
        std::unique_lock lock(mutex);
        ++running;
        cv.notify_all();
        cv.wait(lock, [&] { return go; });
      });
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return running == eng::Workers::threadCount(); });
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      go = true;
    }
    cv.notify_all();
    eng::Workers::drain();
  }
  ~HoldWorkers() {
    if (!go) release();
  }
};

}  // namespace

// Streams the test clips in small pieces (many of them, a short ring) and compares every mix with
// the same script played from the clip decoded whole.
class ClipStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = eng::testing::HeadlessGame::makeTempDir("fb-audio-stream");
    sounds_ = root_ / "resources" / "Sounds" / "Music";
    fs::create_directories(sounds_);
    const fs::path fixtures = fs::path(FB_TEST_FIXTURES) / "audio";
    fs::copy_file(fixtures / "sweep_44100_stereo_3s.ogg", sounds_ / "Stereo.ogg");
    fs::copy_file(fixtures / "tone_22050_mono_0.5s.ogg", sounds_ / "Mono.ogg");
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {root_};
    o.startup_routines = false;
    game_ = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game_->ok());
    old_seconds_ = eng::AudioClips::streamSeconds();
    eng::AudioClips::setStreamSeconds(0.25);
    eng::ClipStream::setPieceFrames(256);
    eng::ClipStream::setRingPieces(8);  // a little over two blocks ahead
    AudioMixer::instance().reset();
    AudioMixer::instance().setMixing(true);
  }
  void TearDown() override {
    AudioMixer::instance().reset();
    eng::Workers::drain();
    eng::AudioClips::setStreamSeconds(old_seconds_);
    eng::ClipStream::setPieceFrames(4096);
    eng::ClipStream::setRingPieces(8);
    game_.reset();
    fs::remove_all(root_);
  }

  AudioClipRef streamed(const std::string& name) {
    auto clip = eng::AudioClips::load("Sounds/Music/" + name);
    EXPECT_TRUE(clip && clip->streamed()) << name;
    return clip;
  }
  AudioClipRef whole(const std::string& name) {
    auto clip = AudioClip::loadFile(sounds_ / (name + ".ogg"));
    EXPECT_TRUE(clip && !clip->streamed()) << name;
    return clip;
  }

  // Plays `clip` for `blocks` mix blocks; `script(voice, block)` runs before each block. With
  // `keep_up` the workers finish before every block, as they do on a device that is not starved.
  std::vector<float> play(const AudioClipRef& clip, int blocks, const std::function<void(AudioVoice&, int)>& script,
                          bool keep_up = false) {
    AudioVoice v;
    v.clip = clip;
    AudioMixer::instance().add(&v);
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
      script(v, b);
      if (keep_up) eng::Workers::drain();
      std::vector<float> block(static_cast<std::size_t>(kBlock * 2));
      AudioMixer::instance().render(block, kBlock);
      out.insert(out.end(), block.begin(), block.end());
      positions_.push_back(v.timeSamples());
    }
    AudioMixer::instance().remove(&v);
    return out;
  }

  fs::path root_, sounds_;
  std::unique_ptr<eng::testing::HeadlessGame> game_;
  double old_seconds_ = 10;
  std::vector<std::int64_t> positions_;
};

TEST_F(ClipStreamTest, LoopSeamPlaysTheSameSamplesAsAWholeDecode) {
  struct Case {
    const char* clip;
    bool live;
    float pitch;
  };
  for (const Case& c : {Case{"Stereo", false, 1.0f}, Case{"Mono", false, 1.0f}, Case{"Stereo", true, 1.0f},
                        Case{"Mono", false, 1.7f}}) {
    SCOPED_TRACE(std::string(c.clip) + (c.live ? " live" : " to a file") + " pitch " + std::to_string(c.pitch));
    AudioMixer::instance().setLive(c.live);
    auto script = [&](AudioVoice& v, int b) {
      if (b > 0) return;
      v.loop = true;
      v.pitch = c.pitch;
      v.playVoice();
    };
    // Several times round the loop, each seam inside a block.
    positions_.clear();
    Lines log;
    const auto from_stream = play(streamed(c.clip), 400, script, c.live);
    const auto stream_positions = positions_;
    positions_.clear();
    const auto from_whole = play(whole(c.clip), 400, script);
    EXPECT_EQ(stream_positions, positions_);
    ASSERT_EQ(from_stream.size(), from_whole.size());
    EXPECT_TRUE(from_stream == from_whole);
    for (std::size_t i = 0; i < from_stream.size(); ++i)
      if (from_stream[i] != from_whole[i]) {
        ADD_FAILURE() << "first difference at value " << i << ": " << from_stream[i] << " vs " << from_whole[i];
        break;
      }
    EXPECT_EQ(log.count("fell behind"), 0);
  }
}

TEST_F(ClipStreamTest, PauseResumeRestartAndSeekMatchAWholeDecode) {
  auto script = [](AudioVoice& v, int b) {
    switch (b) {
      case 0: v.playVoice(); break;
      case 5: v.pauseVoice(); break;
      case 9: v.unpauseVoice(); break;
      case 14: v.playVoice(); break;          // from the start again
      case 18: v.mute = true; break;          // moves on unheard
      case 24: v.mute = false; break;
      case 27: v.setTimeSamples(20000); break;  // a jump ahead
      case 30: v.volume = 0.5f; break;
      case 33: v.stopVoice(); break;
      case 36: v.playVoice(); break;
      default: break;
    }
  };
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "live" : "to a file");
    AudioMixer::instance().setLive(live);
    positions_.clear();
    const auto from_stream = play(streamed("Stereo"), 60, script, live);
    const auto stream_positions = positions_;
    positions_.clear();
    const auto from_whole = play(whole("Stereo"), 60, script);
    EXPECT_EQ(stream_positions, positions_);
    ASSERT_EQ(from_stream.size(), from_whole.size());
    for (std::size_t i = 0; i < from_stream.size(); ++i)
      if (from_stream[i] != from_whole[i]) {
        ADD_FAILURE() << "first difference in block " << i / (2 * kBlock) << ": " << from_stream[i] << " vs " << from_whole[i];
        break;
      }
  }
}

TEST_F(ClipStreamTest, AStarvedPiecePlaysSilentLogsOnceAndTheStreamCatchesUp) {
  if (eng::Workers::threadCount() == 0) GTEST_SKIP() << "no worker threads: pieces decode on the caller";
  AudioMixer::instance().setLive(true);
  Lines log;
  std::vector<float> from_stream;
  {
    HoldWorkers hold;  // the worker is late: nothing decodes
    from_stream = play(streamed("Stereo"), 3, [](AudioVoice& v, int b) {
      if (b == 0) v.playVoice();
    });
    hold.release();
  }
  const auto held_positions = positions_;
  positions_.clear();
  const auto from_whole = play(whole("Stereo"), 3, [](AudioVoice& v, int b) {
    if (b == 0) v.playVoice();
  });
  EXPECT_EQ(held_positions, positions_);  // the voice keeps time
  for (float x : from_stream) ASSERT_EQ(x, 0.0f);  // silence, not a stall
  EXPECT_EQ(log.count("Stereo: the stream fell behind the mix"), 1);

  // Once the worker catches up the stream goes on from where the voice is.
  AudioVoice v;
  v.clip = streamed("Stereo");
  AudioMixer::instance().add(&v);
  std::vector<float> block(static_cast<std::size_t>(kBlock * 2));
  {
    HoldWorkers hold;
    v.playVoice();
    AudioMixer::instance().render(block, kBlock);
    AudioMixer::instance().render(block, kBlock);
    hold.release();
  }
  AudioMixer::instance().render(block, kBlock);
  AudioMixer::instance().remove(&v);
  const auto& pcm = *whole("Stereo")->pcm();  // at the mix's own rate: output frame = clip frame
  const std::vector<float> expected(pcm.begin() + 2 * kBlock * 2, pcm.begin() + 3 * kBlock * 2);
  EXPECT_EQ(block, expected);
  EXPECT_EQ(log.count("fell behind"), 2);  // once per stream
}

TEST_F(ClipStreamTest, AFileCutOffMidStreamEndsTheClipThere) {
  auto clip = streamed("Stereo");  // known by its header while the file was whole
  ASSERT_TRUE(clip);
  const auto intact = whole("Stereo");
  {
    std::ifstream in(sounds_ / "Stereo.ogg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Its last pages gone: it still opens, and its data end after the first page (1.48 s of 3 s).
    std::ofstream(sounds_ / "Stereo.ogg", std::ios::binary | std::ios::trunc) << bytes.substr(0, 12000);
  }
  for (bool heard : {true, false}) {
    SCOPED_TRACE(heard ? "heard" : "muted");
    Lines log;
    AudioVoice v;
    v.clip = clip;
    v.mute = !heard;
    AudioMixer::instance().add(&v);
    v.playVoice();
    std::vector<float> out;
    int blocks = 0;
    while (v.isPlaying() && blocks < 200) {
      std::vector<float> block(static_cast<std::size_t>(kBlock * 2));
      AudioMixer::instance().render(block, kBlock);
      out.insert(out.end(), block.begin(), block.end());
      ++blocks;
    }
    AudioMixer::instance().remove(&v);
    EXPECT_FALSE(v.isPlaying());
    // Ended before the length the header gave, with the reason.
    EXPECT_LT(static_cast<std::int64_t>(blocks) * kBlock, clip->samples());
    EXPECT_GT(blocks, 2);
    EXPECT_EQ(log.count("Stereo: the file breaks off at"), 1);
    EXPECT_EQ(log.count("the clip ends there"), 1);
    if (heard) {
      // Up to the break the samples are the file's.
      const auto& pcm = *intact->pcm();
      ASSERT_GT(out.size(), static_cast<std::size_t>(2 * kBlock * 2));
      for (std::size_t i = 0; i < static_cast<std::size_t>(2 * kBlock * 2); ++i) ASSERT_EQ(out[i], pcm[i]) << i;
    }
  }
}

// A voice line timed at 44.1 kHz and stored at 22.05 kHz lasts exactly its stated length, to the
// output frame, however it is loaded.
TEST(StatedLength, AClipLastsExactlyTheLengthItsFileStates) {
  const fs::path fixtures = fs::path(FB_TEST_FIXTURES) / "audio";
  struct Case {
    const char* how;
    std::shared_ptr<AudioClip> clip;
  };
  for (const Case& c : {Case{"header", AudioClip::readHeader(fixtures / "tone_22050_mono_stated.ogg")},
                        Case{"decoded", AudioClip::loadFile(fixtures / "tone_22050_mono_stated.ogg")}}) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(c.clip);
    EXPECT_EQ(c.clip->frequency(), 22050);
    EXPECT_EQ(c.clip->samples(), 11026);
    EXPECT_EQ(c.clip->playFrames(), 11025.5);
    EXPECT_EQ(c.clip->length(), 22051.0 / 44100.0);  // the very number a 44.1 kHz file gave
    AudioMixer::instance().reset();
    for (float pitch : {1.0f, 0.8f}) {
      AudioVoice v;
      v.clip = c.clip;
      v.pitch = pitch;
      AudioMixer::instance().add(&v);
      v.playVoice();
      // The same output frame as a 44.1 kHz clip of 22051 frames.
      auto at44 = std::make_shared<AudioClip>("at44", 44100, 1, std::vector<float>(22051, 0.1f));
      AudioVoice ref;
      ref.clip = at44;
      ref.pitch = pitch;
      AudioMixer::instance().add(&ref);
      ref.playVoice();
      // One output frame at a time: they stop on the same one.
      std::int64_t frames = 0;
      std::vector<float> out(2);
      while (ref.isPlaying() && frames < 100000) {
        AudioMixer::instance().render(out, 1);
        ++frames;
        ASSERT_EQ(v.isPlaying(), ref.isPlaying()) << frames;
        if (v.isPlaying()) {
          ASSERT_EQ(v.time(), ref.time()) << frames;
        }
      }
      EXPECT_FALSE(v.isPlaying());
      AudioMixer::instance().remove(&v);
      AudioMixer::instance().remove(&ref);
    }
    AudioMixer::instance().reset();
  }
  // A stated length far from what the stream holds is not believed.
  Lines log;
  auto wrong = AudioClip::readHeader(fixtures / "tone_22050_mono_misstated.ogg");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->length(), 11026.0 / 22050.0);
  EXPECT_EQ(log.count("does not match"), 1);
}
