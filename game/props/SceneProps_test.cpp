// The scene props: the aspect fit with its Resize entries, edge pins, draw order, self-removal,
// animation-event receivers, the start-up helper and the test menu.

#include "game/props/SceneProps.h"

#include <gtest/gtest.h>

#include "audio/AudioController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/HeadlessGame.h"
#include "framework/SceneLoader.h"
#include "framework/fitting/ScreenFitting.h"
#include "game/autoplay/ScriptedChild.h"
#include "engine/input/Inject.h"
#include "game/props/ScreenProps.h"
#include "localization/Languages.h"
#include "tests/support/ScreenShapes.h"
#include "tests/support/SettledIn.h"

namespace {

using game::CameraAspectBehaviour;
using Shape = CameraAspectBehaviour::Shape;

// Runs a headless game for each test and listens to it from outside. Log lines above Info level
// land in problems and played sounds land in sounds as "name:group", so tests can compare whole
// lists. A test calls start first, or builds its own game when it needs another scene.
class PropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_ = eng::log::addSink([this](eng::LogLevel level, std::string_view text) {
      if (level != eng::LogLevel::Info) problems.emplace_back(text);
    });
    // Events without a name or group give empty parts instead of throwing.
    trace_ = eng::trace::addListener([this](const nlohmann::json& line) {
      if (line.value("ev", "") == "sound") sounds.push_back(line.value("name", "") + ":" + line.value("group", ""));
    });
  }
  // The game goes first, while both listeners are still there to take what it logs on the way out.
  // They capture this fixture, so they must be removed before it dies. The screen size outlives a
  // game, so it is set back for the next test.
  void TearDown() override {
    game.reset();
    eng::Screen::setSize(1280, 720);
    eng::trace::removeListener(trace_);
    eng::log::removeSink(sink_);
  }
  // Opens MainMenu. With the start-up routines it waits until the scene has settled; without them
  // it only steps three frames.
  void start(bool startup = true) {
    eng::testing::HeadlessGame::Options o;
    o.start_scene = "MainMenu";
    o.startup_routines = startup;
    game = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game->ok());
    if (startup)
      ASSERT_TRUE(game->runUntil(fbtest::settledIn("MainMenu"), 10));
    else
      game->step(3);
    // Drops what the start itself logged and played, so the lists hold only what the test causes.
    problems.clear();
    sounds.clear();
  }
  // The step after the size change gives the refit listeners a frame to run before the test looks
  // at the result.
  void resize(int w, int h) {
    eng::Screen::setSize(w, h);
    game->step(1);
  }

  std::unique_ptr<eng::testing::HeadlessGame> game;
  std::vector<std::string> problems, sounds;

 private:
  int sink_ = 0, trace_ = 0;
};

TEST(CameraAspectBehaviour, ChoosesItsEntriesByTheTruncatedRatio) {
  struct Case {
    float aspect;
    Shape shape;
  };
  // The values sit on both sides of each limit. 1.299 becomes 129 and falls just short of 130, 1.7
  // becomes 170 and falls short of 171, and 1.8 becomes 180 and is past 179.
  for (const Case& c : {Case{1.6f, Shape::Other}, Case{1.33f, Shape::About4x3}, Case{1.4f, Shape::About4x3},
                        Case{1.3f, Shape::About4x3}, Case{1.299f, Shape::Other}, Case{1.78f, Shape::About16x9},
                        Case{1.71f, Shape::About16x9}, Case{1.7f, Shape::Other}, Case{1.8f, Shape::Other},
                        Case{2340.0f / 1080, Shape::Other}}) {
    SCOPED_TRACE(c.aspect);
    EXPECT_EQ(CameraAspectBehaviour::ShapeOf(c.aspect), c.shape);
  }
}

TEST_F(PropsTest, TheAspectFitMovesItsEntriesOnAbout4x3ScreensAndPutsThemBackOnResize) {
  start();
  eng::Camera* camera = Zell::GetScreen::FindCamera();
  eng::GameObject* rig = eng::GameObject::create("Fit");
  // Kept inactive while the fields are filled in, because awake reads the camera and the entries.
  // Activating it at the end runs awake on the finished setup.
  rig->setActive(false);
  auto* fit = rig->addComponent<CameraAspectBehaviour>();
  fit->camToResize = camera;
  fit->cameraZoom16_9 = 5.4f;
  fit->cameraZoom4_3 = 6.5f;
  eng::GameObject* moved = eng::GameObject::create("Moved");
  moved->transform().setLocalPosition({1, 2, 3});
  moved->transform().setLocalScale({2, 2, 1});
  auto* keep = moved->addComponent<game::Resize>();
  // Only the offsets are set here and only the scale on the second entry, so each effect is
  // checked without the other.
  keep->xOffset = 0.5f;
  keep->yOffset = -1;
  eng::GameObject* scaled = eng::GameObject::create("Scaled");
  auto* grow = scaled->addComponent<game::Resize>();
  grow->scale = 0.8f;
  fit->toResize = {keep, grow};
  // Differs from both zooms, so the later check at 16:10 can tell a restored size from a zoom left
  // behind. It must be set before the activation, which records it.
  camera->setOrthographicSize(4.0f);  // what the scene was authored with
  rig->setActive(true);
  EXPECT_NEAR(camera->orthographicSize(), 5.4f, 1e-5f) << "1280x720 is about 16:9: the 16:9 zoom";

  // 1024 / 768 is 1.333, so 133 and about 4:3. The entry at (1, 2, 3) moves by (0.5, -1) and its
  // depth becomes 0.
  resize(1024, 768);
  EXPECT_NEAR(camera->orthographicSize(), 6.5f, 1e-5f);
  EXPECT_EQ(moved->transform().localPosition(), (eng::Vec3{1.5f, 1, 0}));
  EXPECT_EQ(moved->transform().localScale(), (eng::Vec3{2, 2, 1})) << "scale 0 keeps the scale";
  EXPECT_EQ(scaled->transform().localScale().x, 0.8f);
  // 1024 / 769 still gives 133. Offsets added to the current position instead of the authored one
  // would end at (2, 0).
  resize(1024, 768 + 1);  // another about-4:3 window: the offsets are not added twice
  EXPECT_EQ(moved->transform().localPosition(), (eng::Vec3{1.5f, 1, 0}));

  // 1.6 gives 160, which lies between the two ranges.
  resize(1280, 800);  // 16:10 changes nothing: the authored values come back
  EXPECT_NEAR(camera->orthographicSize(), 4.0f, 1e-5f);
  EXPECT_EQ(moved->transform().localPosition(), (eng::Vec3{1, 2, 3}));
  EXPECT_EQ(scaled->transform().localScale().x, 1);
  resize(1920, 1080);
  EXPECT_NEAR(camera->orthographicSize(), 5.4f, 1e-5f);
}

TEST_F(PropsTest, EdgePinsFollowTheScreenEdgesAtEveryShape) {
  start();
  using P = game::LocingElementOnScrean::positionOnScrean;
  struct Pin {
    const char* name;
    bool locX, locY;
    P x, y;
  };
  std::vector<game::LocingElementOnScrean*> pins;
  // The first three pins cover one axis, both axes and the other axis alone. The last asks the x
  // axis for a vertical edge, which Pin must ignore.
  for (const Pin& p : {Pin{"left", true, false, P::left, P::bot}, Pin{"top right", true, true, P::right, P::top},
                       Pin{"bottom", false, true, P::top, P::bot}, Pin{"x asks for top", true, false, P::top, P::bot}}) {
    eng::GameObject* go = eng::GameObject::create(p.name);
    // An axis that is not pinned must still read 1 after every resize.
    go->transform().setPosition({1, 1, 0});
    auto* l = go->addComponent<game::LocingElementOnScrean>();
    l->locX = p.locX;
    l->locY = p.locY;
    l->positionX = p.x;
    l->positionY = p.y;
    pins.push_back(l);
  }
  // Lets start run on the new pins; until then they ignore refits.
  game->step(2);
  eng::Camera* camera = Zell::GetScreen::FindCamera();
  for (const fbtest::ScreenShape& shape : fbtest::kScreenShapes) {
    SCOPED_TRACE(testing::Message() << shape);
    resize(shape.w, shape.h);
    // The expected edges are read again for each shape, since a resize can change what the camera
    // shows.
    const eng::Vec3 min = Zell::GetScreen::MinWorld(*camera), max = Zell::GetScreen::MaxWorld(*camera);
    auto at = [&](std::size_t i) { return pins[i]->transform().position(); };
    EXPECT_NEAR(at(0).x, min.x, 1e-3f);
    EXPECT_NEAR(at(0).y, 1, 1e-5f);
    EXPECT_NEAR(at(1).x, max.x, 1e-3f);
    EXPECT_NEAR(at(1).y, max.y, 1e-3f);
    EXPECT_NEAR(at(2).x, 1, 1e-5f);
    EXPECT_NEAR(at(2).y, min.y, 1e-3f);
    EXPECT_EQ(at(3).xy(), (eng::Vec2{1, 1})) << "an x pin asked for the top edge leaves x alone";
  }
}

TEST_F(PropsTest, LaterDrawOrderHelpersDrawAboveEarlierOnes) {
  start();
  // Makes a parent and a child one order above it, to show that the shift reaches children and
  // keeps their relative order.
  auto sprite = [](const char* name, int order) {
    eng::GameObject* go = eng::GameObject::create(name);
    go->addComponent<eng::SpriteRenderer>()->setSortingOrder(order);
    eng::GameObject* child = eng::GameObject::create(std::string(name) + " child");
    child->setParent(go, false);
    child->addComponent<eng::SpriteRenderer>()->setSortingOrder(order + 1);
    return go;
  };
  eng::GameObject* first = sprite("First", 5);
  eng::GameObject* second = sprite("Second", 3);
  // The offset is static and may already have grown in an earlier test, so the expected orders are
  // counted from its present value.
  const std::int32_t before = game::IncreaseSortingOrder::renderOrderOffset;
  first->addComponent<game::IncreaseSortingOrder>();
  // A step after each helper makes the first one start before the second; the start order decides
  // who gets the higher offset.
  game->step(1);
  second->addComponent<game::IncreaseSortingOrder>();
  game->step(1);
  EXPECT_EQ(first->getComponent<eng::SpriteRenderer>()->sortingOrder(), 5 + before + 1000);
  EXPECT_EQ(first->child(0)->getComponent<eng::SpriteRenderer>()->sortingOrder(), 6 + before + 1000);
  // Authored below the first object (3 against 5), yet now above it and its child: from an offset
  // of 0, 2003 against 1006.
  EXPECT_EQ(second->getComponent<eng::SpriteRenderer>()->sortingOrder(), 3 + before + 2000);
}

TEST_F(PropsTest, AnimationEventReceiversAndTheSelfRemovingObject) {
  start();
  eng::GameObject* go = eng::GameObject::create("Door");
  auto* sprite = go->addComponent<eng::SpriteRenderer>();
  auto* door = go->addComponent<game::DoorLayerController>();
  door->OpenedDoor();
  EXPECT_EQ(sprite->sortingLayerName(), "Background");
  door->ClosedDoor();
  EXPECT_EQ(sprite->sortingLayerName(), "Layer_5");

  go->addComponent<game::PersSound>()->SoundPlay();
  EXPECT_EQ(sounds, std::vector<std::string>{"papa_1:FX"});

  auto* example = go->addComponent<game::AnimationEventExample>();
  // No audio source is set yet, so this call must only warn. The same call is made again below
  // with a source.
  example->PlayAudioClipAt("Sounds/NonLanguage/Button - Click");
  auto* kraken = go->addComponent<game::KrakenController>();
  kraken->KrakenAwake();
  // Comparing the whole list also shows that the door and sound calls before it logged no problem.
  EXPECT_EQ(problems, (std::vector<std::string>{"Audio source or clip missing",
                                                "KrakenController: no animator on Door"}));
  auto* source = go->addComponent<eng::AudioSource>();
  example->audioSource = source;
  example->PlayAudioClipAt("Sounds/NonLanguage/Button - Click");
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FALSE(source->loop);

  eng::GameObject* note = eng::GameObject::create("Note");
  // The handle turns false once the object is destroyed, where a plain pointer would dangle.
  eng::Handle<eng::GameObject> h(note);
  note->addComponent<game::CloseLoadedScene>();
  // The two runs stop at about 1.9 and 2.1 seconds, on either side of the 2 second delay.
  game->runSeconds(1.9);
  EXPECT_TRUE(h);
  game->runSeconds(0.2);
  EXPECT_FALSE(h) << "gone 2 s after it started";
}

TEST_F(PropsTest, TheTestMenuOpensAScenesByName) {
  // Builds its own game because start always opens MainMenu.
  eng::testing::HeadlessGame::Options o;
  o.start_scene = "TestMenu";
  game = std::make_unique<eng::testing::HeadlessGame>(o);
  ASSERT_TRUE(game->ok());
  ASSERT_TRUE(game->runUntil(fbtest::settledIn("TestMenu"), 10));
  // A button for every other scene of the build.
  for (const std::string& name : eng::SceneManager::buildList()) {
    // The same two scenes that the list skips: the bootstrap and the menu's own scene.
    if (name == "InitScene" || name == "TestMenu") continue;
    eng::GameObject* button = eng::GameObject::findByPath("Menu/" + name);
    ASSERT_TRUE(button && button->activeInHierarchy()) << name;
  }
  eng::GameObject* target = eng::GameObject::findByPath("Menu/ChoosBithday");
  // Taps the button's place on the screen, so the click handler made by the list is tested along
  // with LoadScene.
  eng::inject::tapScreenNamed(game::child::screenPointOf(*target), "ChoosBithday");
  game->step(4);
  EXPECT_EQ(eng::SceneManager::activeSceneName(), "ChoosBithday");
  EXPECT_FALSE(Zell::SceneLoader::in_transition()) << "directly, not through the scene loader";

  // This test did not go through start, so the list may still hold lines from opening the scenes.
  problems.clear();
  eng::GameObject* go = eng::GameObject::create("Menu");
  go->addComponent<game::TestMenu>()->LoadScene("NoSuchScene");
  game->step(3);
  EXPECT_EQ(eng::SceneManager::activeSceneName(), "ChoosBithday");
  bool said = false;
  // Searches for the name within the lines, so other messages about the failed load do not matter.
  for (auto& p : problems) said = said || p.find("NoSuchScene") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST_F(PropsTest, TheStartUpHelperStartsTheServicesOnlyWhenTheStartUpDidNot) {
  // Without the start-up routines there is no FX group, which is the state the helper is meant
  // for.
  start(false);
  EXPECT_EQ(Zell::Audio::AudioController::GetGroup(Zell::Audio::StreamGroup::FX), nullptr);
  eng::GameObject::create("Init")->addComponent<game::ResourceInit>();
  auto* fx = Zell::Audio::AudioController::GetGroup(Zell::Audio::StreamGroup::FX);
  EXPECT_NE(fx, nullptr);
  EXPECT_EQ(Zell::Localization::Languages::locale_lang(), Zell::Localization::Language::Chinese);
  // The same group pointer afterwards shows that a second helper did not build a new set.
  eng::GameObject::create("Init again")->addComponent<game::ResourceInit>();
  EXPECT_EQ(Zell::Audio::AudioController::GetGroup(Zell::Audio::StreamGroup::FX), fx) << "once";
  // Ends this game before the next start; assigning over it would construct the new game while the
  // old one was still alive.
  game.reset();

  start(true);
  fx = Zell::Audio::AudioController::GetGroup(Zell::Audio::StreamGroup::FX);
  // Here the normal start-up has already run, so the helper must leave its group in place.
  eng::GameObject::create("Init")->addComponent<game::ResourceInit>();
  EXPECT_EQ(Zell::Audio::AudioController::GetGroup(Zell::Audio::StreamGroup::FX), fx);
}

}  // namespace
