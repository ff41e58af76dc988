#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipStream.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Workers.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/testing/TempDir.h"
#include "tests/support/CoreFixture.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;
using eng::AudioClip;
using eng::AudioClipRef;
using eng::AudioMixer;
using eng::AudioVoice;

namespace {

// A WAV file of any sample layout, written byte by byte (the decoder must not rely on our own writer).
void writeWav(const fs::path& file, int format, int bits, int rate, int channels, const std::vector<double>& samples) {
  std::vector<std::uint8_t> data;
  for (double v : samples) {
    if (format == 3) {
      float f = static_cast<float>(v);
      std::uint8_t b[4];
      std::memcpy(b, &f, 4);
      data.insert(data.end(), b, b + 4);
    } else if (bits == 8) {
      data.push_back(static_cast<std::uint8_t>(std::lround(v * 127.0 + 128.0)));
    } else {
      auto x = static_cast<std::int64_t>(std::llround(v * (std::pow(2.0, bits - 1) - 1)));
      for (int i = 0; i < bits / 8; ++i) data.push_back(static_cast<std::uint8_t>((x >> (8 * i)) & 0xFF));
    }
  }
  auto put = [](std::vector<std::uint8_t>& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
  };
  std::vector<std::uint8_t> f;
  f.insert(f.end(), {'R', 'I', 'F', 'F'});
  put(f, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + 4 + 8 + data.size()), 4);
  f.insert(f.end(), {'W', 'A', 'V', 'E'});
  // An unknown chunk first: readers must skip what they do not know.
  f.insert(f.end(), {'L', 'I', 'S', 'T'});
  put(f, 4, 4);
  f.insert(f.end(), {'a', 'b', 'c', 'd'});
  f.insert(f.end(), {'f', 'm', 't', ' '});
  put(f, 16, 4);
  put(f, static_cast<std::uint32_t>(format), 2);
  put(f, static_cast<std::uint32_t>(channels), 2);
  put(f, static_cast<std::uint32_t>(rate), 4);
  put(f, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
  put(f, static_cast<std::uint32_t>(channels * bits / 8), 2);
  put(f, static_cast<std::uint32_t>(bits), 2);
  f.insert(f.end(), {'d', 'a', 't', 'a'});
  put(f, static_cast<std::uint32_t>(data.size()), 4);
  f.insert(f.end(), data.begin(), data.end());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

std::shared_ptr<AudioClip> constantClip(float value, int frames, int rate = AudioMixer::kFrequency, int channels = 1) {
  return std::make_shared<AudioClip>("dc", rate, channels, std::vector<float>(static_cast<std::size_t>(frames * channels), value));
}

struct LogCapture {
  std::vector<std::string> lines;
  int token;
  LogCapture() : token(eng::log::addSink([this](eng::LogLevel, std::string_view t) { lines.emplace_back(t); })) {}
  ~LogCapture() { eng::log::removeSink(token); }
  bool contains(std::string_view part) const { return count(part) > 0; }
  int count(std::string_view part) const {
    int n = 0;
    for (auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

// Holds every worker thread (the jobs queued meanwhile wait) until let go, a number at a time.
struct HoldWorkers {
  std::mutex mutex;
  std::condition_variable cv;
  std::size_t running = 0, released = 0;
  HoldWorkers() {
    for (std::size_t i = 0; i < eng::Workers::threadCount(); ++i)
      eng::Workers::submit([this] {
        std::unique_lock lock(mutex);
        const std::size_t me = running++;
        cv.notify_all();
        cv.wait(lock, [&] { return released > me; });
      });
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return running == eng::Workers::threadCount(); });
  }
  void letGo(std::size_t n) {
    {
      std::lock_guard lock(mutex);
      released += n;
    }
    cv.notify_all();
  }
  void release() {
    letGo(eng::Workers::threadCount());
    eng::Workers::drain();
  }
  ~HoldWorkers() {
    if (released < eng::Workers::threadCount()) release();
  }
};

}  // namespace

// ---------------------------------------------------------------- decoding

TEST(AudioClipDecode, WavLayoutsGiveExactLengthsAndValues) {
  struct Case {
    int format, bits, rate, channels, frames;
  } cases[] = {
      {1, 16, 22050, 1, 11025},  // 0.5 s
      {1, 16, 44100, 2, 44100},  // 1 s stereo
      {1, 8, 8000, 1, 2000},     // 0.25 s
      {1, 24, 48000, 2, 12000},  // 0.25 s
      {1, 32, 16000, 1, 4000},
      {3, 32, 32000, 1, 8000},
  };
  const eng::testing::TempDir dir("fb-wav");
  for (const auto& c : cases) {
    std::vector<double> samples;
    for (int i = 0; i < c.frames; ++i)
      for (int ch = 0; ch < c.channels; ++ch) samples.push_back(ch == 0 ? 0.5 : -0.25);
    fs::path file = dir / ("t" + std::to_string(c.bits) + "_" + std::to_string(c.rate) + ".wav");
    writeWav(file, c.format, c.bits, c.rate, c.channels, samples);
    std::string error;
    auto clip = AudioClip::loadFile(file, &error);
    SCOPED_TRACE(file.filename().string());
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->samples(), c.frames);
    EXPECT_EQ(clip->frequency(), c.rate);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_DOUBLE_EQ(clip->length(), static_cast<double>(c.frames) / c.rate);
    EXPECT_EQ(clip->name(), file.stem().string());
    EXPECT_NEAR(clip->sample(c.frames / 2, 0), 0.5f, 0.01f);
    if (c.channels == 2) {
      EXPECT_NEAR(clip->sample(c.frames / 2, 1), -0.25f, 0.01f);
    }
  }
}

TEST(AudioClipDecode, OggFixturesGiveExactLengths) {
  struct Case {
    const char* file;
    int rate, channels;
    std::int64_t frames;
  } cases[] = {
      {"tone_22050_mono_0.5s.ogg", 22050, 1, 11025},
      {"tone_44100_stereo_0.75s.ogg", 44100, 2, 33075},
  };
  for (const auto& c : cases) {
    std::string error;
    auto clip = AudioClip::loadFile(fs::path(FB_TEST_FIXTURES) / "audio" / c.file, &error);
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->samples(), c.frames);
    EXPECT_EQ(clip->frequency(), c.rate);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_DOUBLE_EQ(clip->length(), static_cast<double>(c.frames) / c.rate);
    // A sine at half scale: the peak is near 0.5, never above full scale.
    float peak = 0;
    for (float v : *clip->pcm()) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 0.05f);
  }
}

TEST(AudioClipDecode, BrokenDataIsRefusedWithAReason) {
  std::vector<std::uint8_t> garbage(200, 0x41);
  std::vector<std::uint8_t> empty;
  // RIFF/WAVE with a fmt chunk but no data chunk.
  std::vector<std::uint8_t> no_data = {'R', 'I', 'F', 'F', 28, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                       1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0};
  // A chunk claiming a size far past the end.
  std::vector<std::uint8_t> huge = {'R', 'I', 'F', 'F', 28, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
  for (const auto* bytes : {&garbage, &empty, &no_data, &huge}) {
    std::string error;
    EXPECT_FALSE(AudioClip::decodeWav(*bytes, "x", &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(AudioClip::decodeOgg(*bytes, "x", &error));
    EXPECT_FALSE(error.empty());
  }
}

// ---------------------------------------------------------------- resources and cache

class AudioResources : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = eng::testing::HeadlessGame::makeTempDir("fb-audio-res");
    fs::path sounds = root_ / "resources" / "Sounds" / "NonLanguage";
    fs::create_directories(sounds);
    eng::WavWriter::writeFile(sounds / "Button - Click.wav", 22050, 1, std::vector<float>(2205, 0.1f));
    eng::WavWriter::writeFile(sounds / "Whoosh.wav", 44100, 2, std::vector<float>(44100 * 2, 0.2f));
    fs::copy_file(fs::path(FB_TEST_FIXTURES) / "audio" / "tone_22050_mono_0.5s.ogg", sounds / "Tone.ogg");
    std::ofstream(sounds / "notes.txt") << "not a sound";
    fs::create_directories(sounds / "Extra");
    eng::WavWriter::writeFile(sounds / "Extra" / "Bell.wav", 22050, 1, std::vector<float>(22050, 0.1f));
    std::ofstream(sounds / "Broken.wav") << "garbage";
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {root_};
    o.startup_routines = false;
    game_ = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game_->ok());
  }
  void TearDown() override {
    game_.reset();
    fs::remove_all(root_);
  }
  fs::path root_;
  std::unique_ptr<eng::testing::HeadlessGame> game_;
};

TEST_F(AudioResources, LoadsByPathOnceAndCaches) {
  auto a = eng::AudioClips::load("Sounds/NonLanguage/Button - Click");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name(), "Button - Click");
  EXPECT_DOUBLE_EQ(a->length(), 0.1);
  EXPECT_EQ(eng::AudioClips::load("Sounds/NonLanguage/Button - Click"), a);  // the same decoded clip
  auto ogg = eng::AudioClips::load("Sounds/NonLanguage/Tone");
  ASSERT_TRUE(ogg);
  EXPECT_DOUBLE_EQ(ogg->length(), 0.5);
  LogCapture log;
  EXPECT_FALSE(eng::AudioClips::load("Sounds/NonLanguage/Missing"));
  EXPECT_TRUE(log.contains("Missing"));
}

TEST_F(AudioResources, FolderLoadSkipsWhatIsNotAClip) {
  LogCapture log;
  auto clips = eng::AudioClips::loadFolder("Sounds/NonLanguage/");
  std::vector<std::string> names;
  for (auto& c : clips) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Button - Click", "Bell", "Tone", "Whoosh"}));
  EXPECT_TRUE(log.contains("notes.txt is not a clip"));
  EXPECT_TRUE(log.contains("Broken"));  // a clip file that does not decode is reported, not loaded
  EXPECT_TRUE(eng::AudioClips::loadFolder("Sounds/Nowhere").empty());
  EXPECT_EQ(eng::AudioClips::loadFolder("Sounds/NonLanguage", false).size(), 3u);  // without the sub-folder
  EXPECT_EQ(eng::AudioClips::load("Sounds/NonLanguage/Extra/Bell"), clips[1]);     // cached under its path
}

// A clip of a file is known by its header; the samples come when first needed, from whichever thread.
TEST_F(AudioResources, FileClipsKnowTheirExactLengthBeforeDecoding) {
  fs::path lazy = root_ / "resources" / "Sounds" / "Lazy";
  fs::create_directories(lazy);
  const fs::path fixtures = fs::path(FB_TEST_FIXTURES) / "audio";
  fs::copy_file(fixtures / "tone_22050_mono_0.5s.ogg", lazy / "Mono.ogg");
  fs::copy_file(fixtures / "tone_44100_stereo_0.75s.ogg", lazy / "Stereo.ogg");
  {
    // A stream cut off before its last page: its length is only known by decoding it.
    std::ifstream in(fixtures / "tone_44100_stereo_0.75s.ogg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(lazy / "Cut.ogg", std::ios::binary) << bytes.substr(0, bytes.size() * 6 / 10);
  }
  for (const char* name : {"Mono", "Stereo", "Cut"}) {
    SCOPED_TRACE(name);
    auto full = AudioClip::loadFile(lazy / (std::string(name) + ".ogg"));
    const std::size_t before = eng::AudioClips::decodeCount();
    LogCapture log;
    auto clip = eng::AudioClips::load(std::string("Sounds/Lazy/") + name);
    if (!full) {
      // What the decoder refuses is refused at load, as before.
      EXPECT_FALSE(clip);
      EXPECT_TRUE(log.contains(name));
      continue;
    }
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->decoded());
    EXPECT_EQ(clip->samples(), full->samples());
    EXPECT_EQ(clip->frequency(), full->frequency());
    EXPECT_EQ(clip->channels(), full->channels());
    EXPECT_DOUBLE_EQ(clip->length(), full->length());
    auto pcm = clip->pcm();
    EXPECT_TRUE(clip->decoded());
    EXPECT_EQ(*pcm, *full->pcm());
    EXPECT_EQ(clip->pcm(), pcm);  // decoded once
    EXPECT_EQ(eng::AudioClips::decodeCount() - before, 1u);
  }
}

TEST_F(AudioResources, SampleBudgetLetsClipsNobodyHoldsGo) {
  fs::path lazy = root_ / "resources" / "Sounds" / "Lazy";
  fs::create_directories(lazy);
  for (const char* name : {"A", "B"})
    fs::copy_file(fs::path(FB_TEST_FIXTURES) / "audio" / "tone_44100_stereo_0.75s.ogg", lazy / (std::string(name) + ".ogg"));
  auto a = eng::AudioClips::load("Sounds/Lazy/A");
  auto b = eng::AudioClips::load("Sounds/Lazy/B");
  ASSERT_TRUE(a && b);
  const std::size_t one = static_cast<std::size_t>(a->samples() * a->channels()) * sizeof(float);
  const std::size_t old_budget = eng::AudioClips::sampleBudget();
  eng::AudioClips::setSampleBudget(one + one / 2);

  const auto b_samples = *b->pcm();     // B decoded, then nobody holds it
  auto held = a->pcm();                 // A needs room: B goes
  EXPECT_TRUE(a->decoded());
  EXPECT_FALSE(b->decoded());
  EXPECT_LE(eng::AudioClips::cachedSampleBytes(), one + one / 2);

  const std::size_t before = eng::AudioClips::decodeCount();
  EXPECT_EQ(*b->pcm(), b_samples);      // decoded again, the same samples
  EXPECT_EQ(eng::AudioClips::decodeCount() - before, 1u);
  EXPECT_TRUE(a->decoded());            // over the budget, but held
  held.reset();
  eng::AudioClips::setSampleBudget(one + one / 2);
  EXPECT_FALSE(a->decoded());           // least recently used, nobody holds it
  EXPECT_TRUE(b->decoded());
  eng::AudioClips::setSampleBudget(old_budget);
}

TEST_F(AudioResources, PrefetchAndConcurrentNeedsDecodeEachClipOnce) {
  fs::path lazy = root_ / "resources" / "Sounds" / "Lazy";
  fs::create_directories(lazy);
  std::vector<AudioClipRef> clips;
  for (int i = 0; i < 6; ++i) {
    fs::copy_file(fs::path(FB_TEST_FIXTURES) / "audio" / (i % 2 ? "tone_44100_stereo_0.75s.ogg" : "tone_22050_mono_0.5s.ogg"),
                  lazy / ("C" + std::to_string(i) + ".ogg"));
    clips.push_back(eng::AudioClips::load("Sounds/Lazy/C" + std::to_string(i)));
    ASSERT_TRUE(clips.back());
  }
  const std::size_t before = eng::AudioClips::decodeCount();
  for (std::size_t i = 0; i < clips.size(); i += 2) clips[i]->prefetch();  // half on the workers
  std::vector<std::vector<const AudioClip::Pcm*>> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < clips.size(); ++i) seen[t].push_back(clips[(i + t) % clips.size()]->pcm().get());
    });
  for (auto& t : threads) t.join();
  eng::Workers::drain();
  for (std::size_t t = 0; t < seen.size(); ++t)
    for (std::size_t i = 0; i < clips.size(); ++i) EXPECT_EQ(seen[t][i], clips[(i + t) % clips.size()]->pcm().get());
  EXPECT_EQ(eng::AudioClips::decodeCount() - before, clips.size());
}

// While a scene loads, the clips its file names start decoding on the workers: by resource path or
// by a name the sound framework knows, in the scene's own objects and in the templates they use.
// Object names, music (streamed when played) and the clips nothing names stay as they are, and
// nothing is decoded at all while the mix goes nowhere.
TEST_F(AudioResources, TheClipsASceneFileNamesDecodeWhileItLoads) {
  fs::path lazy = root_ / "resources" / "Sounds" / "Lazy";
  fs::create_directories(lazy);
  const fs::path fixtures = fs::path(FB_TEST_FIXTURES) / "audio";
  for (const char* name : {"ByPath", "ByName", "InTemplate", "ObjectName", "Unnamed"})
    fs::copy_file(fixtures / "tone_22050_mono_0.5s.ogg", lazy / (std::string(name) + ".ogg"));
  fs::copy_file(fixtures / "sweep_44100_stereo_3s.ogg", lazy / "Music.ogg");
  fs::create_directories(root_ / "resources" / "Props");
  std::ofstream(root_ / "resources" / "Props" / "Bell.json")
      << R"({"name": "Bell", "components": [{"type": "Ringer", "sounds": ["intemplate", "not_a_clip"]}]})";
  const auto scene = nlohmann::json::parse(R"({"objects": [
      {"name": "objectname", "components": [{"type": "Knock", "sound": "BYNAME", "clip": "Sounds/Lazy/ByPath",
                                             "music": "Sounds/Lazy/Music", "gone": "Sounds/Lazy/Missing"}]},
      {"template": "Props/Bell", "name": "Bell"},
      {"template": "Props/Nowhere"}]})");
  const double old_seconds = eng::AudioClips::streamSeconds();
  eng::AudioClips::setStreamSeconds(1.0);
  // The sound framework's names: every clip of the folder by its name in lower case.
  auto lookup = [](const std::string& name) -> AudioClipRef {
    static const std::map<std::string, std::string> names = {
        {"bypath", "ByPath"}, {"byname", "ByName"},   {"intemplate", "InTemplate"},
        {"objectname", "ObjectName"}, {"unnamed", "Unnamed"}, {"music", "Music"}};
    std::string key = name;
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = names.find(key);
    return it == names.end() ? nullptr : eng::AudioClips::load("Sounds/Lazy/" + it->second);
  };
  auto decoded = [&] {
    std::vector<std::string> out;
    for (const char* clip : {"ByPath", "ByName", "InTemplate", "ObjectName", "Unnamed", "Music"})
      if (eng::AudioClips::load(std::string("Sounds/Lazy/") + clip)->decoded()) out.push_back(clip);
    return out;
  };
  const std::size_t before = eng::AudioClips::decodeCount();
  LogCapture log;
  EXPECT_EQ(eng::AudioClips::prefetchNamedIn(scene, lookup), 0u);  // the mix goes nowhere
  eng::Workers::drain();
  EXPECT_TRUE(decoded().empty());

  AudioMixer::instance().setMixing(true);
  EXPECT_EQ(eng::AudioClips::prefetchNamedIn(scene, lookup), 3u);
  eng::Workers::drain();
  EXPECT_EQ(decoded(), (std::vector<std::string>{"ByPath", "ByName", "InTemplate"}));
  EXPECT_EQ(eng::AudioClips::decodeCount() - before, 3u);
  EXPECT_TRUE(eng::AudioClips::load("Sounds/Lazy/Music")->streamed());
  EXPECT_EQ(eng::AudioClips::prefetchNamedIn(scene, lookup), 0u);  // in memory already
  EXPECT_EQ(log.count("Missing"), 0);                              // a path that names no clip is no error here
  AudioMixer::instance().setMixing(false);
  eng::AudioClips::setStreamSeconds(old_seconds);
}

// ---------------------------------------------------------------- mixer

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioMixer::instance().reset();
    eng::AudioListener::reset();
  }
  void TearDown() override {
    AudioMixer::instance().reset();
    eng::AudioListener::reset();
  }
  std::vector<float> mix(std::int64_t frames) {
    std::vector<float> out(static_cast<std::size_t>(frames * 2), -9.0f);
    AudioMixer::instance().render(out, frames);
    return out;
  }
};

TEST_F(MixerTest, TwoSourcesWithGroupStyleVolumesAddUp) {
  // Like an effect at 0.5 in a group at 0.7 (0.35) and a voice line at full volume.
  AudioVoice fx, voice;
  fx.clip = constantClip(0.5f, 1000);
  fx.volume = 0.7f * 0.5f;
  voice.clip = constantClip(0.25f, 1000, AudioMixer::kFrequency, 2);
  AudioMixer::instance().add(&fx);
  AudioMixer::instance().add(&voice);
  fx.playVoice();
  voice.playVoice();
  auto out = mix(100);
  EXPECT_NEAR(out[0], 0.5f * 0.35f + 0.25f, 1e-6f);
  EXPECT_NEAR(out[199], 0.5f * 0.35f + 0.25f, 1e-6f);
  fx.volume = 1.0f;  // changes apply to the next block
  voice.mute = true;
  out = mix(10);
  EXPECT_NEAR(out[0], 0.5f, 1e-6f);
  EXPECT_NEAR(fx.timeSamples(), 110, 0);
  EXPECT_EQ(voice.timeSamples(), 110);  // a muted voice keeps time
  eng::AudioListener::setVolume(0.5f);
  out = mix(10);
  EXPECT_NEAR(out[1], 0.25f, 1e-6f);
}

TEST_F(MixerTest, ListenerPauseHoldsAllButIgnorePauseVoices) {
  AudioVoice music, menu_click;
  music.clip = constantClip(0.3f, 1000);
  menu_click.clip = constantClip(0.2f, 1000);
  menu_click.ignoreListenerPause = true;
  AudioMixer::instance().add(&music);
  AudioMixer::instance().add(&menu_click);
  music.playVoice();
  menu_click.playVoice();
  mix(100);
  eng::AudioListener::setPause(true);
  auto out = mix(300);
  EXPECT_NEAR(out[0], 0.2f, 1e-6f);  // only the ignore-pause voice sounds
  EXPECT_EQ(music.timeSamples(), 100);
  EXPECT_TRUE(music.isPlaying());  // held, not stopped
  EXPECT_EQ(menu_click.timeSamples(), 400);
  eng::AudioListener::setPause(false);
  out = mix(50);
  EXPECT_NEAR(out[0], 0.5f, 1e-6f);
  EXPECT_EQ(music.timeSamples(), 150);
}

TEST_F(MixerTest, PitchChangesRateAndLength) {
  std::vector<float> ramp(1000);
  for (int i = 0; i < 1000; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<float>(i) / 1000.0f;
  AudioVoice v;
  v.clip = std::make_shared<AudioClip>("ramp", AudioMixer::kFrequency, 1, ramp);
  v.pitch = 2.0f;
  AudioMixer::instance().add(&v);
  v.playVoice();
  auto out = mix(10);
  EXPECT_NEAR(out[2 * 3], 6.0f / 1000.0f, 1e-6f);  // frame 3 reads clip frame 6
  mix(489);
  EXPECT_TRUE(v.isPlaying());  // 499 frames at double speed: clip frame 998
  mix(1);
  EXPECT_FALSE(v.isPlaying());  // ended after half the clip's length
  EXPECT_EQ(v.timeSamples(), 0);

  // Half pitch on a clip at half the output rate: one clip frame per output frame... twice over.
  AudioVoice slow;
  slow.clip = std::make_shared<AudioClip>("ramp", AudioMixer::kFrequency / 2, 1, ramp);
  slow.pitch = 0.5f;
  AudioMixer::instance().add(&slow);
  slow.playVoice();
  out = mix(8);
  EXPECT_NEAR(out[2 * 4], 1.0f / 1000.0f, 1e-6f);   // 4 output frames = 1 clip frame
  EXPECT_NEAR(out[2 * 6], 1.5f / 1000.0f, 1e-6f);   // interpolated between frames 1 and 2
}

TEST_F(MixerTest, LoopingWrapsAndStopResets) {
  AudioVoice v;
  v.clip = constantClip(0.1f, 100);
  v.loop = true;
  AudioMixer::instance().add(&v);
  v.playVoice();
  mix(250);
  EXPECT_TRUE(v.isPlaying());
  EXPECT_EQ(v.timeSamples(), 50);
  v.pauseVoice();
  mix(30);
  EXPECT_EQ(v.timeSamples(), 50);
  EXPECT_FALSE(v.isPlaying());
  v.unpauseVoice();
  v.loop = false;
  mix(60);
  EXPECT_FALSE(v.isPlaying());
  v.playVoice();
  v.setTime(0.5);  // past the end: clamped to the last frame
  EXPECT_EQ(v.timeSamples(), 99);
  v.stopVoice();
  EXPECT_EQ(v.time(), 0.0);
}

TEST_F(MixerTest, APlayingVoiceKeepsItsClipsSamplesAndMixesThem) {
  const fs::path fixtures = fs::path(FB_TEST_FIXTURES) / "audio";
  auto lazy = AudioClip::readHeader(fixtures / "tone_22050_mono_0.5s.ogg");
  auto other = AudioClip::readHeader(fixtures / "tone_44100_stereo_0.75s.ogg");
  auto eager = AudioClip::loadFile(fixtures / "tone_22050_mono_0.5s.ogg");
  ASSERT_TRUE(lazy && other && eager);
  const std::size_t old_budget = eng::AudioClips::sampleBudget();
  eng::AudioClips::setSampleBudget(0);  // nothing is kept that nobody holds
  AudioVoice a, b;
  a.clip = lazy;
  b.clip = eager;
  b.volume = 0;  // only advances: the same position, no samples needed
  AudioMixer::instance().add(&a);
  auto out_lazy = [&] {
    a.playVoice();
    return mix(4000);
  }();
  EXPECT_TRUE(lazy->decoded());
  (void)other->pcm();  // another decode trims the cache: the playing clip stays
  EXPECT_TRUE(lazy->decoded());
  a.stopVoice();
  eng::AudioClips::setSampleBudget(0);
  EXPECT_FALSE(lazy->decoded());
  // The same signal as from the clip decoded at once.
  a.clip = eager;
  a.playVoice();
  EXPECT_EQ(mix(4000), out_lazy);
  eng::AudioClips::setSampleBudget(old_budget);
}

// ---------------------------------------------------------------- sources in an engine session

class AudioSession : public ::testing::Test {
 protected:
  void start(const fs::path& audio_out = {}) {
    auto o = fbtest::coreFixture();
    o.tweak = [audio_out](eng::EngineConfig& c) { c.audio_out = audio_out; };
    game_ = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game_->ok());
  }
  std::unique_ptr<eng::testing::HeadlessGame> game_;
};

TEST_F(AudioSession, IsPlayingFollowsTheEngineClock) {
  start();
  EXPECT_FALSE(eng::AudioSystem::deviceOpen());
  auto* go = eng::GameObject::create("Speaker");
  auto* src = go->addComponent<eng::AudioSource>();
  EXPECT_FALSE(src->playOnAwake);
  src->clip = constantClip(0.5f, AudioMixer::kFrequency);  // 1 s
  src->Play();
  game_->runSeconds(0.5);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.5, 1.0 / 60);
  // A copy takes the settings, not the playback.
  src->volume = 0.4f;
  auto* copy = eng::GameObject::instantiate(*go)->getComponent<eng::AudioSource>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->clip, src->clip);
  EXPECT_FLOAT_EQ(copy->volume, 0.4f);
  EXPECT_FALSE(copy->isPlaying());
  src->Pause();
  game_->runSeconds(2.0);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.5, 1.0 / 60);
  src->UnPause();
  game_->runSeconds(0.45);
  EXPECT_TRUE(src->isPlaying());
  game_->runSeconds(0.1);
  EXPECT_FALSE(src->isPlaying());

  // The listener pause holds a source; time scale does not (sound runs on real time).
  src->Play();
  eng::AudioListener::setPause(true);
  game_->runSeconds(3.0);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(src->timeSamples(), 0);
  eng::AudioListener::setPause(false);

  // A disabled source stops and refuses to play.
  src->setEnabled(false);
  EXPECT_FALSE(src->isPlaying());
  src->Play();
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSession, SceneFilesAddSourcesWithTheirFields) {
  const eng::testing::TempDir root("fb-audio-scene");
  fs::create_directories(root / "resources" / "Sounds");
  eng::WavWriter::writeFile(root / "resources" / "Sounds" / "Loop.wav", 22050, 1, std::vector<float>(22050, 0.1f));
  eng::testing::HeadlessGame::Options o;
  o.asset_roots = {root};
  o.startup_routines = false;
  game_ = std::make_unique<eng::testing::HeadlessGame>(o);
  ASSERT_TRUE(game_->ok());
  auto tmpl = std::make_shared<eng::Template>(
      "Speaker", nlohmann::json::parse(R"({"name": "Speaker", "components": [{"type": "AudioSource",
        "clip": "Sounds/Loop", "volume": 0.25, "pitch": 1.5, "loop": true, "playOnAwake": true,
        "ignoreListenerPause": true}]})"));
  auto* go = eng::instantiate(tmpl);
  ASSERT_TRUE(go);
  auto* src = go->getComponent<eng::AudioSource>();
  ASSERT_TRUE(src);
  ASSERT_TRUE(src->clip);
  EXPECT_EQ(src->clip->name(), "Loop");
  EXPECT_FLOAT_EQ(src->volume, 0.25f);
  EXPECT_FLOAT_EQ(src->pitch, 1.5f);
  EXPECT_TRUE(src->loop);
  EXPECT_TRUE(src->ignoreListenerPause);
  EXPECT_TRUE(src->isPlaying());  // play on wake, as the scene asked
  game_->runSeconds(2.0);
  EXPECT_TRUE(src->isPlaying());  // looping
  EXPECT_TRUE(eng::ComponentRegistry::call(*src, "Stop"));
  EXPECT_FALSE(src->isPlaying());
  game_.reset();
}

TEST_F(AudioSession, AudioOutWritesTheMixToAWav) {
  const eng::testing::TempDir dir("fb-audio-out");
  fs::path out = dir / "mix.wav";
  start(out);
  EXPECT_TRUE(eng::AudioSystem::writingFile());
  auto* src = eng::GameObject::create("Speaker")->addComponent<eng::AudioSource>();
  src->clip = constantClip(0.5f, AudioMixer::kFrequency / 2);  // 0.5 s
  src->volume = 0.5f;
  src->Play();
  game_->runSeconds(1.0);
  long long mixed = eng::AudioSystem::framesMixed();
  game_.reset();  // closes the file
  std::string error;
  auto clip = AudioClip::loadFile(out, &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->samples(), mixed);
  EXPECT_NEAR(clip->length(), 1.0, 2.0 / 60);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_NEAR(clip->sample(AudioMixer::kFrequency / 4, 0), 0.25f, 1e-3f);   // while the clip plays
  EXPECT_NEAR(clip->sample(AudioMixer::kFrequency * 3 / 4, 1), 0.0f, 1e-3f);  // after it ended
}

// Window mode opens the audio device at start and closes it at shut-down (SDL's dummy drivers
// stand in for a display and a sound card).
TEST(AudioDevice, WindowModeOpensAndClosesTheDevice) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (int session = 0; session < 2; ++session) {
    auto o = fbtest::coreFixture();
    o.tweak = [](eng::EngineConfig& c) { c.headless = false; };
    eng::testing::HeadlessGame game(o);
    if (!game.ok()) GTEST_SKIP() << "no window backend here";
    ASSERT_TRUE(eng::AudioSystem::deviceOpen());
    auto* src = eng::GameObject::create("Speaker")->addComponent<eng::AudioSource>();
    src->clip = constantClip(0.5f, AudioMixer::kFrequency / 10);
    src->Play();
    game.step(3);
    EXPECT_GT(eng::AudioSystem::framesMixed(), 0);
  }
  EXPECT_FALSE(eng::AudioSystem::deviceOpen());
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("SDL_AUDIODRIVER");
}

// ---------------------------------------------------------------- streaming

namespace {
constexpr std::int64_t kBlock = 735;  // one 60 Hz frame of the mix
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
    LogCapture log;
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
  LogCapture log;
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
  const auto decoded = whole("Stereo")->pcm();  // at the mix's own rate: output frame = clip frame
  const auto& pcm = *decoded;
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
    LogCapture log;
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
  LogCapture log;
  auto wrong = AudioClip::readHeader(fixtures / "tone_22050_mono_misstated.ogg");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->length(), 11026.0 / 22050.0);
  EXPECT_EQ(log.count("does not match"), 1);
}

// Every clip the game ships is known by its header exactly as its whole decode knows it (layout,
// stored frames, the length it plays): what a scene is told a line lasts does not depend on whether
// the line has been decoded yet.
TEST(StatedLength, EveryShippedClipsHeaderGivesTheLengthOfItsDecode) {
  eng::testing::HeadlessGame::Options o;  // the game's own assets
  o.startup_routines = false;
  eng::testing::HeadlessGame game(o);
  ASSERT_TRUE(game.ok());
  std::size_t stated = 0;
  for (const char* folder : {"Sounds/NonLanguage", "Sounds/MultiLanguage/Chinese", "Sounds/MultiLanguage/English"}) {
    SCOPED_TRACE(folder);
    const auto clips = eng::AudioClips::loadFolder(folder);
    EXPECT_GT(clips.size(), 10u);
    for (const auto& clip : clips) {
      SCOPED_TRACE(clip->name());
      if (clip->file().empty()) continue;  // decoded at load: its header is its decode
      const auto whole = AudioClip::loadFile(clip->file());
      ASSERT_TRUE(whole);
      EXPECT_EQ(clip->frequency(), whole->frequency());
      EXPECT_EQ(clip->channels(), whole->channels());
      EXPECT_EQ(clip->samples(), whole->samples());
      EXPECT_EQ(clip->playFrames(), whole->playFrames());
      stated += clip->playFrames() != static_cast<double>(clip->samples());
    }
  }
  EXPECT_GT(stated, 0u);  // the voice lines play the length they state, not what they store
}

TEST(Workers, JobsQueuedTogetherRunInTheirOrderAfterTheOnesBefore) {
  if (eng::Workers::threadCount() == 0) GTEST_SKIP() << "no worker threads: jobs run on the caller";
  HoldWorkers hold;
  std::mutex mutex;
  std::vector<int> ran;
  auto job = [&](int n) {
    return [&, n] {
      std::lock_guard lock(mutex);
      ran.push_back(n);
    };
  };
  eng::Workers::submit(job(0));
  std::vector<std::function<void()>> together;
  for (int n = 1; n <= 4; ++n) together.push_back(job(n));
  eng::Workers::submitAll(std::move(together));
  eng::Workers::submitAll({});  // nothing to queue
  EXPECT_EQ(eng::Workers::pending(), eng::Workers::threadCount() + 5);
  hold.letGo(1);  // one thread free: it takes the jobs one after another
  while (eng::Workers::pending() > eng::Workers::threadCount() - 1) std::this_thread::yield();
  hold.release();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

#if defined(__linux__)
// The workers give way to the thread that queues their jobs: woken, they do not take its core, and
// where the cores are short it goes first.
TEST(Workers, WorkersGiveWayToTheFramesThread) {
  if (eng::Workers::threadCount() == 0) GTEST_SKIP() << "no worker threads: jobs run on the caller";
  int policy = -1, nice = -100;
  eng::Workers::submit([&] {
    policy = sched_getscheduler(0);
    errno = 0;
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  });
  eng::Workers::drain();
  EXPECT_EQ(policy, SCHED_BATCH);
  const int ours = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  if (ours < 19) {
    EXPECT_GT(nice, ours);
  }
}
#endif

TEST(Workers, UrgentJobsRunBeforeTheQueuedOnes) {
  if (eng::Workers::threadCount() == 0) GTEST_SKIP() << "no worker threads: jobs run on the caller";
  HoldWorkers hold;
  std::atomic<int> order{0};
  std::vector<int> plain(4, -1);
  int urgent = -1;
  for (int& slot : plain) eng::Workers::submit([&] { slot = order++; });
  eng::Workers::submitUrgent([&] { urgent = order++; });
  hold.letGo(1);  // one thread free: the first job it takes runs alone
  while (order.load() == 0) std::this_thread::yield();
  hold.letGo(eng::Workers::threadCount());
  eng::Workers::drain();
  EXPECT_EQ(urgent, 0);
  for (int slot : plain) EXPECT_GT(slot, 0);
}
