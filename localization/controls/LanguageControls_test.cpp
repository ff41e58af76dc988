// The language button and its sliding panel in the real main menu: opening scrolls to the current
// language, a picked flag switches voices and texts at once and is kept for the next start, a
// language the edition does not offer has no toggle, a second press reverses the panel.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Trace.h"
#include "engine/input/Inject.h"
#include "engine/testing/AssetRoot.h"
#include "engine/testing/HeadlessGame.h"
#include "engine/ui/Controls.h"
#include "game/autoplay/ScriptedChild.h"
#include "localization/Languages.h"
#include "localization/LocalizationManager.h"
#include "localization/controls/LanguageControls.h"
#include "tests/support/SettledIn.h"
#include "BuildPaths.h"

namespace {

using namespace Zell::Localization;
namespace fs = std::filesystem;

// Every lookup below builds on this path, so the scene must keep these object names for the tests
// to find anything.
constexpr const char* kRoot = "MenuCanvas/LangButton";

// An angle in degrees as 0 ... 360.
float turn(float degrees) {
  // fmod keeps the sign of its input: -180 stays -180 here, and the next step lifts it to 180.
  float a = std::fmod(degrees, 360.0f);
  if (a < 0) a += 360;
  // An angle just short of a full turn counts as slightly negative, 359.8 as -0.2, so that
  // comparing with 0 at a tolerance of 0.5 works on both sides of zero.
  return a > 359.5f ? a - 360 : a;
}

// Runs the real main menu headless and records what it reports. A test calls start() once per
// launch; launches that share a data directory share their stored preferences.
class LanguageMenuTest : public ::testing::Test {
 protected:
  // Both listeners are in place before any game exists, so the messages and the voice folder of
  // the launch itself are recorded too.
  void SetUp() override {
    sink_ = eng::log::addSink([this](eng::LogLevel level, std::string_view text) {
      // Everything above or below Info counts as a problem, so a test can demand an empty list or
      // one exact message.
      if (level != eng::LogLevel::Info) problems.emplace_back(text);
    });
    trace_ = eng::trace::addListener([this](const nlohmann::json& line) {
      if (line.value("ev", "") == "voice_folder") voice_folders.push_back(line.value("lang", ""));
    });
  }
  void TearDown() override {
    // The game goes first: its shutdown may still log or trace into the listeners, which hold this
    // fixture, and its data directory is deleted only after it has ended.
    game.reset();
    eng::trace::removeListener(trace_);
    eng::log::removeSink(sink_);
    std::error_code ec;
    // With the error code passed in, a directory that can't be removed doesn't throw out of the
    // teardown.
    for (auto& d : dirs_) fs::remove_all(d, ec);
  }
  fs::path tempDir() {
    dirs_.push_back(eng::testing::HeadlessGame::makeTempDir("fb-langmenu"));
    return dirs_.back();
  }
  // The main menu of the game; `languages` (when given) replaces the edition's list of languages.
  void start(const fs::path& data, std::vector<std::string> languages = {}) {
    eng::testing::HeadlessGame::Options o;
    o.start_scene = "MainMenu";
    o.data_dir = data;
    // The stored choice has to outlive the first game for a second start() on the same directory
    // to read it; TearDown deletes the directory instead.
    o.keep_data_dir = true;
    if (!languages.empty()) {
      auto root = std::make_shared<eng::testing::AssetRoot>("fb-langmenu-settings");
      std::ifstream in(fs::path(FB_SOURCE_ASSETS) / "resources" / "ProjectSettings.json");
      // The real settings are read and one key is replaced, so everything else in them stays as
      // the edition has it.
      nlohmann::json settings = nlohmann::json::parse(in);
      settings["available_languages"] = languages;
      root->writeJson("resources/ProjectSettings.json", settings);
      o.asset_root = std::move(root);
      o.asset_roots = {FB_GENERATED_ASSETS, FB_SOURCE_ASSETS};
    }
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    ASSERT_TRUE(game->runUntil(fbtest::settledIn("MainMenu"), 10));
    panel = eng::GameObject::findByPath(std::string(kRoot) + "/Holder/Panel")->getComponent<SlidingPanel>();
    flag = eng::GameObject::findByPath(std::string(kRoot) + "/Flag")->getComponent<LangButton>();
    ASSERT_TRUE(panel && flag);
  }
  // Goes through screen coordinates like a finger, so the target must be active and within reach
  // at that point. The four steps let the press and release take effect before the caller checks
  // anything.
  void tap(const std::string& path) {
    eng::GameObject* go = eng::GameObject::findByPath(path);
    ASSERT_TRUE(go && go->activeInHierarchy()) << path;
    eng::inject::tapScreenNamed(game::child::screenPointOf(*go), go->name());
    game->step(4);
  }
  std::string toggle(const char* lang) { return std::string(kRoot) + "/Holder/Panel/List/Content/" + lang; }
  // Gives an empty text when there is no image or sprite, so a comparison fails instead of reading
  // through null.
  std::string shownFlag() const { return flag->img && flag->img->sprite() ? flag->img->sprite()->name() : ""; }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  // Both pointers belong to the running game: they are set by start() and are invalid after
  // game.reset() until the next start().
  SlidingPanel* panel = nullptr;
  LangButton* flag = nullptr;
  std::vector<std::string> problems, voice_folders;

 private:
  int sink_ = 0, trace_ = 0;
  std::vector<fs::path> dirs_;
};

// The position is index / (count - 1), and a vertical list counts down from 1 at the top. For
// index 2 of 4 that is 2/3 horizontally and 1 - 2/3 vertically. A single entry would divide by
// zero; it is expected at the far end, 0 vertically and 1 horizontally.
TEST(SlidingPanelScroll, GoesToTheCurrentLanguagesPlaceInTheList) {
  struct Case {
    std::size_t index, count;
    bool vertical;
    float expected;
  };
  for (const Case& c : {Case{2, 4, true, 1 - 2.0f / 3}, Case{0, 4, true, 1}, Case{3, 4, true, 0},
                        Case{2, 4, false, 2.0f / 3}, Case{0, 1, true, 0}, Case{0, 1, false, 1}}) {
    SCOPED_TRACE(testing::Message() << c.index << " of " << c.count << (c.vertical ? " vertical" : " horizontal"));
    EXPECT_NEAR(SlidingPanel::ScrollPositionFor(c.index, c.count, c.vertical), c.expected, 1e-5f);
  }
}

TEST_F(LanguageMenuTest, APickedFlagSwitchesVoicesAndTextsAtOnceAndIsKeptForTheNextStart) {
  const fs::path data = tempDir();
  start(data);
  EXPECT_EQ(Languages::GetLanguage(), Language::Chinese);
  EXPECT_EQ(shownFlag(), "Chinese");
  EXPECT_EQ(panel->children.size(), 6u);
  // Kept to prove later that closing returns the panel to exactly this place.
  const eng::Vec3 closed = panel->transform().localPosition();
  EXPECT_FALSE(eng::GameObject::findByPath(toggle("Russian"))->getComponent<eng::ui::Toggle>()->isOn());
  EXPECT_TRUE(eng::GameObject::findByPath(toggle("Chinese"))->getComponent<eng::ui::Toggle>()->isOn());

  // Russian, the fifth flag, is current when the panel opens: the list scrolls to it.
  Languages::SetLanguage(Language::Russian, false);
  EXPECT_EQ(shownFlag(), "Russian") << "the flag follows every change";
  EXPECT_TRUE(eng::GameObject::findByPath(toggle("Russian"))->getComponent<eng::ui::Toggle>()->isOn())
      << "and so do the toggles";
  EXPECT_FALSE(eng::GameObject::findByPath(toggle("Chinese"))->getComponent<eng::ui::Toggle>()->isOn());
  tap(std::string(kRoot) + "/Flag");
  EXPECT_TRUE(panel->sliderShown);
  // The four steps of tap() are shorter than the move, so the panel is still under way here; the
  // 0.7 seconds that follow outlast it.
  EXPECT_TRUE(panel->isMoving);
  game->runSeconds(0.7);
  EXPECT_FALSE(panel->isMoving);
  const eng::Vec2 open = panel->OpenPosition();
  // Compared exactly, not nearly: the move has to end on its target, without a rest left over from
  // the interpolation.
  EXPECT_EQ(panel->transform().localPosition().xy(), open);
  EXPECT_LT(open.y, -500) << "the panel drops down by its height";
  // Russian has index 4 of 6 flags, so the list stands 4/5 of the way down, at 0.2.
  EXPECT_NEAR(panel->scroller->verticalNormalizedPosition(), 1 - 4.0f / 5, 1e-3f);
  EXPECT_NEAR(turn(panel->Rotator->transform().localEulerAngles().z), 180, 0.5f);

  // The parent picks English: voices, texts and the flag change in that frame, and it is stored.
  Languages::SetLanguage(Language::Chinese, false);
  // Drops the folders recorded so far, so that the check after the tap sees only what the tap
  // caused.
  voice_folders.clear();
  panel->scroller->setVerticalNormalizedPosition(1);  // English is the second flag, at the top
  game->step(2);
  tap(toggle("English"));
  EXPECT_EQ(Languages::GetLanguage(), Language::English);
  // Exactly one entry: the pick must not load the voices twice, although the toggles change state
  // as well.
  EXPECT_EQ(voice_folders, std::vector<std::string>{"English"});
  EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::English);
  EXPECT_EQ(shownFlag(), "English");
  // Checks the stored number itself, because renumbering the Language values would give saved
  // choices another meaning.
  EXPECT_EQ(eng::Prefs::getInt("CurrentLanguage"), 10);
  EXPECT_FALSE(eng::GameObject::findByPath(toggle("Chinese"))->getComponent<eng::ui::Toggle>()->isOn());

  tap(std::string(kRoot) + "/Flag");
  game->runSeconds(0.7);
  EXPECT_EQ(panel->transform().localPosition(), closed);
  EXPECT_NEAR(turn(panel->Rotator->transform().localEulerAngles().z), 0, 0.5f);
  // Ends the first launch before a second one opens the same data directory.
  game.reset();

  voice_folders.clear();
  start(data);
  EXPECT_EQ(Languages::GetLanguage(), Language::English);
  // The first folder of the new launch is already English, so the stored choice is read before any
  // voices are chosen.
  EXPECT_EQ(voice_folders.front(), "English");
  EXPECT_EQ(shownFlag(), "English");
  EXPECT_TRUE(eng::GameObject::findByPath(toggle("English"))->getComponent<eng::ui::Toggle>()->isOn());
  // The message is only evaluated on failure, so front() is never called on an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(LanguageMenuTest, ALanguageTheEditionDoesNotOfferHasNoToggle) {
  start(tempDir(), {"Chinese", "English", "Spanish"});
  // The objects are still found by path; they are switched off, not removed.
  EXPECT_FALSE(eng::GameObject::findByPath(toggle("French"))->activeSelf());
  EXPECT_FALSE(eng::GameObject::findByPath(toggle("Russian"))->activeSelf());
  // An ASSERT, because the next line indexes the third entry.
  ASSERT_EQ(panel->children.size(), 3u);
  EXPECT_EQ(panel->children[2]->lang, Language::Spanish);
  // Spanish is the last of the three flags left: the list goes to its bottom.
  Languages::SetLanguage(Language::Spanish, false);
  panel->ShowMenu();
  game->step(2);
  // Index 2 of 3 gives 1 - 2/2 = 0.
  EXPECT_NEAR(panel->scroller->verticalNormalizedPosition(), 0, 1e-3f);
  // The hidden French toggle switched on from code still sets nothing.
  eng::GameObject::findByPath(toggle("French"))->getComponent<eng::ui::Toggle>()->setIsOn(true);
  EXPECT_EQ(Languages::GetLanguage(), Language::Spanish);
}

TEST_F(LanguageMenuTest, ASecondPressWhileTheMoveRunsReversesIt) {
  start(tempDir());
  const eng::Vec3 closed = panel->transform().localPosition();
  panel->ShowMenu();
  // Six steps stop the move partway; the two checks below prove it, as y falls from the closed
  // towards the open position.
  game->step(6);
  const float halfway = panel->transform().localPosition().y;
  EXPECT_LT(halfway, closed.y);
  EXPECT_GT(halfway, panel->OpenPosition().y);
  panel->ShowMenu();
  // The wanted state flips at once, while isMoving stays set until the panel is back.
  EXPECT_FALSE(panel->sliderShown);
  EXPECT_TRUE(panel->isMoving);
  game->step(2);
  EXPECT_GT(panel->transform().localPosition().y, halfway) << "on its way back";
  game->runSeconds(0.7);
  EXPECT_FALSE(panel->isMoving);
  EXPECT_EQ(panel->transform().localPosition(), closed);
  EXPECT_NEAR(turn(panel->Rotator->transform().localEulerAngles().z), 0, 0.5f);
  // Positions are whole units all the way.
  EXPECT_EQ(panel->transform().localPosition().y, std::round(panel->transform().localPosition().y));
}

TEST_F(LanguageMenuTest, TwoFlagsOfOneLanguageKeepTheFirstAndSayWhichWasDropped) {
  start(tempDir());
  eng::GameObject* go = eng::GameObject::create("Flags");
  // The object stays inactive while its sprite list is filled, since the button builds its icon
  // table from that list once it is activated.
  go->setActive(false);
  go->addComponent<eng::ui::RectTransform>();
  go->addComponent<eng::ui::Image>();
  auto* button = go->addComponent<LangButton>();
  for (const char* path : {"Sprites/Props/LanguageFlags/French", "Sprites/Props/LanguageFlags/Spanish",
                           "Sprites/UI/lang_arrow", "Sprites/Props/LanguageFlags/French"})
    button->lang_array.push_back(eng::Sprite::load(path));
  // Makes sure the repeated French sprite really loaded; a null would be skipped and the duplicate
  // never noticed.
  ASSERT_TRUE(button->lang_array[3]);
  button->lang_array.insert(button->lang_array.begin() + 1, nullptr);  // a missing sprite is skipped
  go->setActive(true);
  // The values are positions in lang_array with the gap counted: French 0, null 1, Spanish 2,
  // lang_arrow 3, French 4. The arrow names no language and gets no entry.
  EXPECT_EQ(button->lang_icons, (std::map<Language, int>{{Language::French, 0}, {Language::Spanish, 2}}));
  // One message in all: the null and the arrow are passed over silently.
  EXPECT_EQ(problems, std::vector<std::string>{"Key duplicate French icon name : French"});
  Languages::SetLanguage(Language::Spanish, false);
  EXPECT_EQ(button->img->sprite()->name(), "Spanish");
  Languages::SetLanguage(Language::English, false);
  EXPECT_EQ(button->img->sprite()->name(), "Spanish") << "a language without a flag leaves the image alone";
}

}  // namespace
