// leo16_1 played headless: page turns at the ends of the album, which photos the frames take, the
// emptied slots, and the exit after two photos.

#include "engine/core/Prefs.h"
#include "engine/input/Picking.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/books/Books.h"
#include "game/testing/StorySceneTest.h"

using namespace game;

namespace {

class PhotoAlbum : public game::testing::StorySceneTest {
 public:
  // Waits out the spoken intro, since taps and drags are ignored until the album is unlocked.
  void SetUp() override {
    start("leo16_1");
    ASSERT_TRUE(waitFor([&] { return leo16_1::instance && leo16_1::instance->we_can_use_album; }, 30));
    album = AlbumController::instance.get();
    ASSERT_NE(album, nullptr);
  }
  // The three steps let the tap take effect first; otherwise isFliped would still be false and the
  // wait would end before the turn began. At either end of the album no turn starts and the wait
  // is over at once.
  void turn(const char* side) {
    ASSERT_TRUE(eng::inject::tap(find(std::string("Album/") + side)));
    game->step(3);
    game->runUntil([&] { return !album->isFliped; }, 2);
  }
  // The path runs through a midpoint raised one unit above the start. The steps afterwards give
  // the drag time to finish and the drop to be handled.
  void drag(const std::string& from, const std::string& to) {
    const eng::Vec3 a = eng::picking::screenToWorld(child::screenPointOf(*find(from)));
    const eng::Vec3 b = eng::picking::screenToWorld(child::screenPointOf(*find(to)));
    eng::inject::dragWorld({a, {(a.x + b.x) / 2, a.y + 1, 0}, b}, 6);
    game->step(16);
  }
  // A spread after the first one where a right photo sits, and its slot.
  std::pair<int, int> rightPhotoLater() const {
    // Spread 0 is left out because the tests take their first photo there.
    for (int sp = 1; sp <= album->pages_count; ++sp)
      for (int k = 0; k < 4; ++k) {
        const std::string n = album->spriteOf(sp, k);
        // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the first
        // character is read. An empty name yields the terminating null character and matches
        // neither digit.
        const char c = n[n.find_last_of('/') + 1];
        if (c == '2' || c == '3') return {sp, k};
      }
    // Callers assert that the spread is at least 1, so an album without such a photo fails the
    // test instead of sending it to a page that does not exist.
    return {-1, -1};
  }
  // Reads what the renderer really shows, so it can be compared with the album's list.
  std::string shown(const std::string& path) {
    auto* r = find(path)->getComponent<eng::SpriteRenderer>();
    return r && r->sprite() ? r->sprite()->path() : std::string();
  }
  AlbumController* album = nullptr;
};

}  // namespace

TEST_F(PhotoAlbum, TapsOnTheFirstAndLastSpreadsOuterPagesAreLoggedButDoNotTurn) {
  ASSERT_GE(album->pages_count, 1);
  turn("L");
  EXPECT_EQ(album->current_page, 0);
  EXPECT_EQ(countLog("tap on left page"), 1);

  // Turns through to the last spread and checks after each turn that all four slots show the
  // sprites listed for it.
  for (int s = 1; s <= album->pages_count; ++s) {
    turn("R");
    EXPECT_EQ(album->current_page, s);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(shown("Album/Slots/photo_" + std::to_string(k)), album->spriteOf(s, k)) << "spread " << s << " slot " << k;
  }
  turn("R");
  EXPECT_EQ(album->current_page, album->pages_count);
  // One tap more than there were turns: the tap is logged before TurnForward refuses it at the
  // last spread.
  EXPECT_EQ(countLog("tap on right page"), album->pages_count + 1);
  EXPECT_FALSE(album->isFliped);

  turn("L");
  EXPECT_EQ(album->current_page, album->pages_count - 1);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(shown("Album/Slots/photo_" + std::to_string(k)), album->spriteOf(album->pages_count - 1, k));
  EXPECT_NEAR(find("Album/fake_page_right")->transform().localScale().x, 0, 1e-4) << "the far side hides again";
}

TEST_F(PhotoAlbum, TapsDuringATurnAreIgnored) {
  ASSERT_TRUE(eng::inject::tap(find("Album/R")));
  game->step(3);
  ASSERT_TRUE(album->isFliped);
  // This tap lands in the middle of the first turn. Had it been queued or accepted, the album
  // would end on spread 2 instead of 1.
  ASSERT_TRUE(eng::inject::tap(find("Album/R")));
  game->step(3);
  game->runUntil([&] { return !album->isFliped; }, 2);
  EXPECT_EQ(album->current_page, 1);
}

TEST_F(PhotoAlbum, OnlyPhotosOfPapaStayInTheFramesAndEachSlotEmptiesOncePerSpread) {
  auto* scene = leo16_1::instance.get();
  // On spread 0, slot 0 holds a wrong photo and slot 1 a right one (their names start with 2 or 3).
  const std::string wrong = album->spriteOf(0, 0), right = album->spriteOf(0, 1);
  ASSERT_NE(wrong.substr(wrong.find_last_of('/') + 1, 1), "2");
  ASSERT_EQ(right.substr(right.find_last_of('/') + 1, 1), "2");
  const eng::Vec3 home = find("Album/Slots/photo_0")->transform().localPosition();

  drag("Album/Slots/photo_0", "Poster/cell_1");
  EXPECT_EQ(scene->photo_count, 0);
  EXPECT_EQ(count("hp-69"), 1);
  EXPECT_EQ(countLog("WrongPhoto"), 1);
  // The glide home takes 0.2 seconds, so after 0.3 the photo must be at rest.
  game->runSeconds(0.3);
  EXPECT_NEAR(find("Album/Slots/photo_0")->transform().localPosition().x, home.x, 1e-3) << "back in its place";
  EXPECT_EQ(find("Poster/cell_1")->childCount(), 0u);

  // Dropped beside the frames: it only goes back.
  drag("Album/Slots/photo_2", "Tessa");
  // Still the one from the earlier wrong drop: letting go outside the frames brings neither praise
  // nor correction.
  EXPECT_EQ(count("hp-69"), 1);

  drag("Album/Slots/photo_1", "Poster/cell_1");
  EXPECT_EQ(scene->photo_count, 1);
  EXPECT_EQ(count("hp-70"), 1);
  EXPECT_TRUE(find("handHelper")->activeSelf());
  ASSERT_EQ(find("Poster/cell_1")->childCount(), 1u);
  // The renderer and the album's list are checked separately, because DragEnd updates each of them
  // on its own.
  EXPECT_EQ(shown("Album/Slots/photo_1"), album->watermark);
  EXPECT_EQ(album->spriteOf(0, 1), album->watermark);
  EXPECT_EQ(find("Album/Slots/photo_1")->parent()->name(), "Slots");

  // The emptied slot cannot be taken again on this spread.
  drag("Album/Slots/photo_1", "Poster/cell_2");
  // The slot was emptied on the spread that is still open, so the photo stays locked and the
  // second frame stays empty.
  EXPECT_EQ(scene->photo_count, 1);
  EXPECT_EQ(find("Poster/cell_2")->childCount(), 0u);

  // The same slot on another spread can.
  game->runSeconds(6.1);
  // 6.1 seconds is just past the six after which the delayed call hides the hand.
  EXPECT_FALSE(find("handHelper")->activeSelf());
  // Find a spread where some right photo sits, turn there and take it.
  const auto [target_spread, target_slot] = rightPhotoLater();
  ASSERT_GE(target_spread, 1);
  while (album->current_page < target_spread) turn("R");
  drag("Album/Slots/photo_" + std::to_string(target_slot), "Poster/cell_2");
  EXPECT_EQ(scene->photo_count, 2);
  EXPECT_FALSE(scene->we_can_use_album);
  ASSERT_TRUE(waitFor([&] { return requested("leo16_2"); }, 20));
  // The next scene may not be requested before the closing line has ended; 0.05 seconds allows for
  // frame timing.
  EXPECT_GE(eng::Time::time() + 0.05, sound("hp-73")->at + sound("hp-73")->length);
  EXPECT_EQ(eng::Prefs::getInt("Leo_g3", 0), 1);
}

// The pointing hand shows after the first photo; a quick second photo puts it away with the task.
TEST_F(PhotoAlbum, TheHandGoesWhenTheSecondPhotoComesBeforeItsTimeIsUp) {
  drag("Album/Slots/photo_1", "Poster/cell_1");
  ASSERT_EQ(leo16_1::instance->photo_count, 1);
  ASSERT_TRUE(find("handHelper")->activeSelf());
  const auto [spread, slot] = rightPhotoLater();
  ASSERT_GE(spread, 1);
  while (album->current_page < spread) turn("R");
  drag("Album/Slots/photo_" + std::to_string(slot), "Poster/cell_2");
  ASSERT_EQ(leo16_1::instance->photo_count, 2);
  // Shows that the hand's delayed call cannot have run yet, so it must be the second photo that
  // hid the hand.
  ASSERT_LT(eng::Time::time() - sound("hp-70")->at, 6) << "the hand's own time is not up yet";
  EXPECT_FALSE(find("handHelper")->activeSelf());
}

using OffToTheKitchen = game::testing::StorySceneTest;

TEST_F(OffToTheKitchen, TheLinesFollowEachOtherAndTheCheerEndsTheScene) {
  start("leo16_2");
  ASSERT_TRUE(waitFor([&] { return requested("leo17_1"); }, 60));
  const char* order[] = {"mh-54", "hp-74", "mh-55", "hp-7"};
  // Starts at 1 because each line is compared with the end of the one before it. The tolerance is
  // two frames at 60 per second, about 0.033 seconds.
  for (int i = 1; i < 4; ++i) {
    ASSERT_NE(sound(order[i]), nullptr) << order[i];
    EXPECT_NEAR(sound(order[i])->at, sound(order[i - 1])->at + sound(order[i - 1])->length, 2.0 / 60) << order[i];
  }
  ASSERT_NE(sound("j-1"), nullptr);
  EXPECT_DOUBLE_EQ(sound("j-1")->at, sound("hp-7")->at) << "both children cheer together";
  // The wait above ended as soon as the scene change was requested, so the present time stands for
  // the moment of the exit.
  EXPECT_NEAR(eng::Time::time(), sound("hp-7")->at + sound("hp-7")->length, 2.0 / 60);
}
