// The selector, the start button and the story frame, driven through real taps.

#include <gtest/gtest.h>

#include <optional>

#include "audio/AudioController.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/testing/TempDir.h"
#include "framework/SceneLoader.h"
#include "game/flow/GlobalVariables.h"
#include "game/flow/Menu.h"
#include "game/flow/StoryFrame.h"
#include "publisher/AD.h"
#include "tests/support/SettledIn.h"
#include "BuildPaths.h"

using game::GlobalVariables;

namespace {

// Boots a headless game on one scene and keeps the trace events it emits for later checks. There
// is no SetUp: each test calls start itself, because some first prepare statics or preferences
// that the starting scene reads. Statics such as birthday_id and advice belong to the process, not
// to the game object held here.
class FlowTest : public ::testing::Test {
 protected:
  void start(const std::string& scene, std::function<void()> before_start = nullptr) {
    eng::testing::HeadlessGame::Options o;
    o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "flow", FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
    o.start_scene = scene;
    // Each start gets a new data folder, so preferences saved by one game do not reach the next.
    o.data_dir = data_.emplace("fb-flow");
    if (before_start) {
      // Preferences a previous run left behind.
      eng::Prefs::open(o.data_dir / "prefs.json");
      before_start();
      // Saved before the game is built, so that it starts on this folder as if an earlier run had
      // written the file.
      eng::Prefs::save();
    }
    // Listening begins before the game exists, so events from its start-up are recorded too.
    trace_ = eng::trace::addListener([this](const nlohmann::json& e) { events.push_back(e); });
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil(fbtest::settledIn(scene), 5));
  }
  void TearDown() override {
    // The game goes first, while its data folder and the listener's target still exist.
    game.reset();
    eng::trace::removeListener(trace_);
    data_.reset();
  }
  void tap(const std::string& name) {
    ASSERT_TRUE(eng::inject::tap(name)) << name;
    // These steps let the game handle the tap before the caller checks anything, yet they are few
    // enough that a pop-up is still moving afterwards.
    game->step(3);
  }
  // Taps and lets the pop-up animation end.
  void tapAndSettle(const std::string& name) {
    // tap has already run a few steps, so the flag has had time to rise; otherwise the wait below
    // could end before the animation began.
    tap(name);
    ASSERT_TRUE(game->runUntil([] { return eng::Prefs::getInt("animating", 0) == 0; }, 5));
  }
  // This is the local scale: an item can read 1.3 while the menu around it reads 0.65. The path
  // must exist, as the result is not checked for null.
  float scaleOf(const std::string& path) { return eng::GameObject::findByPath(path)->transform().localScale().x; }
  bool traced(const std::string& ev, const std::string& key, const std::string& value) {
    // Finds a match anywhere in the record, whatever the order. The contains test comes before the
    // lookup because indexing a missing key would add it to the event.
    for (auto& e : events)
      if (e["ev"] == ev && e.contains(key) && e[key] == value) return true;
    return false;
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<nlohmann::json> events;

 private:
  int trace_ = 0;
  std::optional<eng::testing::TempDir> data_;  // the game's data folder, kept until the game has shut down
};

}  // namespace

// Each tap on the same character toggles its story, so birthday_id goes 0, -1, 0, -1 over the
// three taps.
TEST_F(FlowTest, TappingTheChosenCharacterClosesAndTheNextTapOpens) {
  start("ChoosBithday");
  EXPECT_EQ(GlobalVariables::birthday_id, 0) << "the selector starts with the first story chosen";
  tapAndSettle("Kid_0");  // story 0 counts as chosen: the first tap closes
  EXPECT_EQ(GlobalVariables::birthday_id, -1);
  EXPECT_FLOAT_EQ(scaleOf("PopUpMenu/Story_0"), 0.0f);
  tapAndSettle("Kid_0");
  EXPECT_EQ(GlobalVariables::birthday_id, 0);
  EXPECT_NEAR(scaleOf("PopUpMenu/Story_0"), 0.65f, 1e-3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(scaleOf("PopUpMenu/Story_0/Item_" + std::to_string(i)), 1.3f, 1e-3) << i;
  tapAndSettle("Kid_0");
  EXPECT_EQ(GlobalVariables::birthday_id, -1);
  EXPECT_TRUE(traced("sound", "name", "ikonka_2"));
  EXPECT_TRUE(traced("sound", "name", "ikonka"));
}

// Story 0 is chosen at the start, so one tap on Kid_2 switches straight to story 2; only the
// character already chosen needs a second tap to open.
TEST_F(FlowTest, AnotherCharacterCollapsesEverythingAndOpensItsOwn) {
  start("ChoosBithday");
  tapAndSettle("Kid_2");
  EXPECT_EQ(GlobalVariables::birthday_id, 2);
  EXPECT_NEAR(scaleOf("PopUpMenu/Story_2"), 0.65f, 1e-3);
  // A plain tap, without settling, so that the old menu is measured while the new one is still
  // opening.
  tap("Kid_1");
  EXPECT_FLOAT_EQ(scaleOf("PopUpMenu/Story_2"), 0.0f) << "collapsed at once";
  EXPECT_FLOAT_EQ(scaleOf("PopUpMenu/Story_2/Item_1"), 0.0f);
  ASSERT_TRUE(game->runUntil([] { return eng::Prefs::getInt("animating", 0) == 0; }, 5));
  EXPECT_EQ(GlobalVariables::birthday_id, 1);
  EXPECT_NEAR(scaleOf("PopUpMenu/Story_1"), 0.65f, 1e-3);
}

// If the second tap counted, birthday_id would end as 1 instead of 3.
TEST_F(FlowTest, TapsDuringThePopUpAreIgnored) {
  start("ChoosBithday");
  tap("Kid_3");
  tap("Kid_1");  // while story 3's games are popping up
  ASSERT_TRUE(game->runUntil([] { return eng::Prefs::getInt("animating", 0) == 0; }, 5));
  EXPECT_EQ(GlobalVariables::birthday_id, 3);
}

// Closing the menus this way leaves birthday_id at 1, so the next tap on Kid_1 takes it to -1 and
// only the one after that shows the games again.
TEST_F(FlowTest, GrannysPopUpCollapsesTheMenusButKeepsTheChoice) {
  start("ChoosBithday");
  tapAndSettle("Kid_1");
  tap("Granny");
  // Granny's pop-up is waited for by time, not through the animating flag.
  game->runSeconds(1.5);
  EXPECT_FLOAT_EQ(scaleOf("PopUpMenu/Story_1"), 0.0f);
  EXPECT_NEAR(scaleOf("GrannyPopup"), 0.5f, 1e-3);
  EXPECT_NEAR(eng::GameObject::findByPath("GrannyPopup/Garland")->transform().localPosition().y, 4.5f, 1e-3);
  EXPECT_EQ(GlobalVariables::birthday_id, 1);
  tapAndSettle("Kid_1");  // still the chosen one: this tap closes, nothing visible changes
  EXPECT_EQ(GlobalVariables::birthday_id, -1);
  tapAndSettle("Kid_1");
  EXPECT_NEAR(scaleOf("PopUpMenu/Story_1"), 0.65f, 1e-3);
  tap("Granny");
  game->runSeconds(1.0);
  EXPECT_FLOAT_EQ(scaleOf("GrannyPopup"), 0.0f);
}

TEST_F(FlowTest, ALockedItemIsUntappableAndAnUnlockedOneStartsItsGame) {
  start("ChoosBithday", [] { eng::Prefs::setInt("Hp_g1", 1); });
  // Two taps, because story 0 starts chosen: the first closes its games and the second opens them.
  tapAndSettle("Kid_0");
  tapAndSettle("Kid_0");
  auto* unlocked = eng::GameObject::findByPath("PopUpMenu/Story_0/Item_1");
  auto* locked = eng::GameObject::findByPath("PopUpMenu/Story_0/Item_2");
  EXPECT_FALSE(unlocked->find("Locked")->activeSelf());
  // The tap itself must be delivered; what the lock prevents is the scene change. Both items get
  // the same three steps, so the comparison is fair.
  ASSERT_TRUE(eng::inject::tap(locked));
  game->step(3);
  EXPECT_FALSE(Zell::SceneLoader::in_transition()) << "a locked item does nothing";
  ASSERT_TRUE(eng::inject::tap(unlocked));
  game->step(3);
  EXPECT_TRUE(Zell::SceneLoader::in_transition());
  EXPECT_TRUE(publisher::AD::ins()->isPlaying);
  EXPECT_TRUE(traced("host", "method", "ShowButtonClickAD"));
  ASSERT_TRUE(game->runUntil([] { return Zell::SceneLoader::IsSceneActive("hp_g1_s1"); }, 5));
}

TEST_F(FlowTest, AnAnimatingFlagLeftByAnInterruptedRunIsCleared) {
  start("ChoosBithday", [] { eng::Prefs::setInt("animating", 1); });
  // The default of -1 tells a flag that was reset to 0 from one that is missing.
  EXPECT_EQ(eng::Prefs::getInt("animating", -1), 0);
  tapAndSettle("Kid_2");
  EXPECT_EQ(GlobalVariables::birthday_id, 2);
}

TEST_F(FlowTest, TheFrameIntroducesAStoryAndGoesToItsFirstGame) {
  GlobalVariables::birthday_id = 1;
  start("MainMenu");
  // Set again because a new run of the game puts birthday_id back to 0.
  GlobalVariables::birthday_id = 1;
  Zell::SceneLoader::SwitchToScene(Zell::Scenes::CharacterSelection);
  ASSERT_TRUE(game->runUntil([] { return Zell::SceneLoader::IsSceneActive("mj_g6_s1"); }, 15));
  EXPECT_TRUE(traced("sound", "name", "hp-18"));
  EXPECT_TRUE(eng::GameObject::findByName("MenuController") == nullptr);
}

// The frame shows the background of the chosen story at once, and decodes no other: the one it
// shows is decoded ahead while the scene's file is read, and goes with the scene.
TEST_F(FlowTest, TheFrameShowsOnlyTheChosenStorysBackground) {
  start("MainMenu");
  auto framesLoaded = [] {
    std::vector<std::string> frames;
    for (const auto& path : eng::Sprite::cachedPaths())
      if (path.find("story_frame_") != std::string::npos) frames.push_back(path);
    return frames;
  };
  // The ids come from both ranges, stories being introduced (0 to 3) and stories being closed (4
  // to 7), and are out of order so that no frame follows its neighbour.
  for (int id : {2, 6, 0, 7, 3}) {
    const std::string frame = "Sprites/Backgrounds/story_frame_" + std::to_string(id);
    GlobalVariables::birthday_id = id;
    // Reading the file starts decoding the frame to be shown, and only that one.
    ASSERT_NE(eng::SceneFileLoader::buildScene("CharacterSelection", /*construct=*/false), nullptr);
    // prefetch serves as a probe: false means the frame was already requested, true means this
    // call started it. The next line probes a neighbour, wrapping from 7 to 0, to show that it had
    // not been requested.
    EXPECT_FALSE(eng::Sprite::prefetch(frame)) << id << ": on its way already";
    EXPECT_TRUE(eng::Sprite::prefetch("Sprites/Backgrounds/story_frame_" + std::to_string((id + 1) % 8))) << id;
    // Drops what the probes loaded, or the neighbour's frame would be counted among the scene's
    // own below.
    eng::Sprite::releaseUnused();

    Zell::SceneLoader::SwitchToScene(Zell::Scenes::CharacterSelection);
    ASSERT_TRUE(game->runUntil([] { return Zell::SceneLoader::IsSceneActive("CharacterSelection"); }, 5)) << id;
    auto* scene = eng::GameObject::findByName("StoryFrame")->getComponent<game::CharacterSelection>();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->bgs.size(), 8u);
    for (int i = 0; i < 8; ++i) {
      auto& bg = scene->bgs[static_cast<std::size_t>(i)];
      ASSERT_TRUE(bg) << id << " " << i;
      EXPECT_EQ(bg->activeSelf(), i == id) << id << " " << i;
      const auto& sprite = bg->getComponent<eng::SpriteRenderer>()->sprite();
      if (i == id) {
        ASSERT_NE(sprite, nullptr) << id;
        EXPECT_EQ(sprite->path(), frame);
      } else {
        // The other seven objects exist but are inactive and hold no sprite.
        EXPECT_EQ(sprite, nullptr) << id << " " << i;
      }
    }
    EXPECT_EQ(framesLoaded(), std::vector<std::string>{frame}) << id;

    // Lets the running transition end before the next switch is requested, then makes sure the
    // frame has not moved on by itself meanwhile.
    ASSERT_TRUE(game->runUntil([] { return !Zell::SceneLoader::in_transition(); }, 5));
    ASSERT_TRUE(Zell::SceneLoader::IsSceneActive("CharacterSelection")) << id;
    Zell::SceneLoader::SwitchToScene(Zell::Scenes::MainMenu);
    ASSERT_TRUE(game->runUntil(fbtest::settledIn("MainMenu"), 5));
    EXPECT_TRUE(framesLoaded().empty()) << id << ": released with its scene";
  }
}

TEST_F(FlowTest, ClosingAStoryPlaysItsLineAndReturnsToTheSelector) {
  struct Case {
    int id;
    const char* clip;
  };
  // Ids 4 to 7 are the closing values, each with its own line; unlike the introductions they lead
  // back to the selector.
  for (auto c : {Case{4, "hp-77"}, Case{5, "mh-66"}, Case{6, "j-15"}, Case{7, "dh-43"}}) {
    start("MainMenu");
    // The record is shared by all rounds, so earlier events must go or they could satisfy this
    // round's checks.
    events.clear();
    // Raised beforehand so that finding it false later shows it was lowered on the way.
    publisher::AD::ins()->isPlaying = true;
    GlobalVariables::birthday_id = c.id;
    Zell::SceneLoader::SwitchToScene(Zell::Scenes::CharacterSelection);
    ASSERT_TRUE(game->runUntil([] { return Zell::SceneLoader::IsSceneActive("ChoosBithday"); }, 15)) << c.id;
    EXPECT_TRUE(traced("sound", "name", c.clip)) << c.id;
    EXPECT_TRUE(traced("host", "method", "ShowWinLoseAD")) << c.id;
    EXPECT_FALSE(publisher::AD::ins()->isPlaying) << c.id;
    game->step(2);
    EXPECT_EQ(GlobalVariables::birthday_id, 0) << "the selector resets the story";
    // Shuts this game down before the next start, which would otherwise replace the data folder
    // and the listener token while the game still ran.
    TearDown();
  }
}

TEST_F(FlowTest, TheStartNoticeShowsForTwoSecondsOnlyOnce) {
  // A test that ran earlier in this process may have left it true, which would hide the notice
  // from the start.
  game::StrtGameBtn::advice = false;
  start("MainMenu");
  auto* notice = eng::GameObject::findByPath("MenuCanvas/StartNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->activeSelf());
  // Just past the 2.0 second delay after which the button hides its panel.
  game->runSeconds(2.1);
  EXPECT_FALSE(notice->activeSelf());
  EXPECT_TRUE(game::StrtGameBtn::advice);
  // Leaving and coming back builds the start screen anew; the notice stays hidden because advice
  // is static and outlives the scene.
  Zell::SceneLoader::SwitchToScene(Zell::Scenes::ChoosBithday);
  ASSERT_TRUE(game->runUntil(fbtest::settledIn("ChoosBithday"), 5));
  Zell::SceneLoader::SwitchToScene(Zell::Scenes::MainMenu);
  ASSERT_TRUE(game->runUntil(fbtest::settledIn("MainMenu"), 5));
  EXPECT_FALSE(eng::GameObject::findByPath("MenuCanvas/StartNotice")->activeSelf());
}

TEST_F(FlowTest, TheStartButtonAsksForAnAdAndOpensTheSelectorDirectly) {
  start("MainMenu");
  game->step(5);
  ASSERT_NE(eng::GameObject::findByName("StartButton"), nullptr);
  // The offsets 250 and 190 are scaled by 720/1080, to about 166.7 and 126.7, which puts the tap
  // near (473.3, 233.3).
  eng::inject::tapScreenNamed({640 - 250 * 720.0f / 1080.0f, 360 - 190 * 720.0f / 1080.0f}, "StartButton");
  // Asks the scene manager, since the button loads the selector without going through SceneLoader.
  ASSERT_TRUE(game->runUntil([] { return eng::SceneManager::activeSceneName() == "ChoosBithday"; }, 3));
  EXPECT_TRUE(traced("host", "method", "ShowStartAD"));
  EXPECT_FALSE(Zell::SceneLoader::in_transition()) << "no loader transition";
}

namespace {
// One story's expected path: the character to tap, the line the frame plays and the scene that
// follows.
struct StoryStart {
  int story;
  const char* character;
  const char* line;
  const char* first_scene;
};
class ScriptedChildStartTest : public ::testing::TestWithParam<std::tuple<StoryStart, const char*>> {};
}  // namespace

// The test injects no taps; the scripted child's scene players do all the tapping, and the trace
// is checked afterwards.
TEST_P(ScriptedChildStartTest, FromTheStartButtonToTheStorysFirstScene) {
  auto [s, mode] = GetParam();
  std::vector<nlohmann::json> events;
  int token = eng::trace::addListener([&](const nlohmann::json& e) { events.push_back(e); });
  eng::testing::HeadlessGame::Options o;
  o.seed = 5;
  o.tweak = [s, mode](eng::EngineConfig& c) {
    c.autoplay = mode;
    c.story = s.story;
  };
  eng::testing::HeadlessGame game(o);
  ASSERT_TRUE(game.ok());
  auto requested = [&](const std::string& scene) {
    // Only an accepted request counts, and the run stops there without waiting for the scene to
    // load.
    for (auto& e : events)
      if (e["ev"] == "switch_request" && e["target"] == scene && e["result"] == "accepted") return true;
    return false;
  };
  ASSERT_TRUE(game.runUntil([&] { return requested(s.first_scene); }, 90)) << s.first_scene;
  eng::trace::removeListener(token);
  auto has = [&](const char* ev, const char* key, const std::string& value) {
    for (auto& e : events)
      if (e["ev"] == ev && e.contains(key) && e[key] == value) return true;
    return false;
  };
  EXPECT_TRUE(has("host", "method", "ShowStartAD"));
  EXPECT_TRUE(has("tap", "object", "StartButton"));
  EXPECT_TRUE(has("tap", "object", s.character));
  EXPECT_TRUE(has("scene_loaded", "name", "ChoosBithday"));
  EXPECT_TRUE(has("sound", "name", s.line));
  int character_taps = 0;
  // Adds 1 for each matching event; the object is looked up only on taps.
  for (auto& e : events) character_taps += e["ev"] == "tap" && e["object"] == s.character;
  // The first tap takes birthday_id from 0 to -1 and the second back to 0, so the player's loop
  // needs both.
  if (s.story == 0 && std::string(mode) == "normal") {
    EXPECT_GE(character_taps, 2) << "story 0 starts selected: two taps";
  }
}

// Four stories in two modes make eight runs.
INSTANTIATE_TEST_SUITE_P(
    Stories, ScriptedChildStartTest,
    ::testing::Combine(::testing::Values(StoryStart{0, "Tessa_0", "hp-2", "hp_g1_s1"}, StoryStart{1, "Mama_1", "hp-18", "mj_g6_s1"},
                                         StoryStart{2, "Ririre_2", "hp-39", "gee_g10_s1"}, StoryStart{3, "Papa_3", "hp-60", "Leo15_0"}),
                       ::testing::Values("normal", "impatient")));
