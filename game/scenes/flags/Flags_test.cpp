// The flag scenes driven as a child plays them: the real scene files, real drags of the pieces and
// a real tap on the next button.

#include "engine/core/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/flags/Flags.h"
#include "game/testing/StorySceneTest.h"

using namespace game;

namespace {

// Plays the flag scenes through injected drags and taps on a stepped clock, then checks what came
// of it: positions, visible objects, recorded sounds and scene switches. Each test starts its
// scene first, and the puzzle tests wait in puzzle() for the gathering stage before they touch a
// piece. Pieces and slots are looked up by path at the moment of use, so the drags work wherever
// the pieces lie at the start.
class FlagsTest : public game::testing::StorySceneTest {
 public:
  // After a timeout the expectation has failed, yet the pointer can be null or a scene in another
  // stage, so callers assert it before use.
  gee_g11_s2* puzzle() {
    gee_g11_s2* s = nullptr;
    EXPECT_TRUE(waitFor([&] { return (s = gee_g11_s2::instance.get()) && s->current_stage == gee_g11_s2::gather_flag; }, 5));
    return s;
  }
  static eng::Vec3 at(const std::string& path) { return find(path)->transform().position(); }
  void dragPiece(const std::string& piece, eng::Vec3 to) { drag({at("Pieces/" + piece), to}); }
  void dropOnSlot(const std::string& piece, const std::string& slot) { dragPiece(piece, at("Slots/slot" + slot)); }
};

// Depth is left out: a piece may lie at another z than its slot and still count as being in the
// same place.
bool same(eng::Vec3 a, eng::Vec3 b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; }

}  // namespace

TEST_F(FlagsTest, ThePiecesTradePlacesAtTheStart) {
  start("gee_g11_s2");
  gee_g11_s2* s = puzzle();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->flag_pieces_pos.size(), 6u);
  // No particular order is expected, just a permutation: two pieces stacked on one place would
  // give that place a count of 2 and some other place 0.
  std::vector<eng::Vec3> now;
  for (auto& p : s->flag_pieces) now.push_back(p->transform().position());
  for (const eng::Vec3& recorded : s->flag_pieces_pos)
    EXPECT_EQ(std::count_if(now.begin(), now.end(), [&](eng::Vec3 v) { return same(v, recorded); }), 1)
        << "every recorded place is taken by exactly one piece";
}

struct WrongDrop {
  const char* what;
  const char* piece;
  const char* slot;  // null: a spot on the floor with no slot
};

class WrongDropTest : public FlagsTest, public ::testing::WithParamInterface<WrongDrop> {};

TEST_P(WrongDropTest, ThePieceGoesBackToWhereItWasPickedUp) {
  const WrongDrop c = GetParam();
  start("gee_g11_s2");
  gee_g11_s2* s = puzzle();
  ASSERT_NE(s, nullptr);
  // Taken before the drag, because afterwards the same lookup gives the place where the piece
  // ended up.
  const eng::Vec3 from = at(std::string("Pieces/") + c.piece);
  dragPiece(c.piece, c.slot ? at(std::string("Slots/slot") + c.slot) : eng::Vec3{0, -4.6f, 0});
  EXPECT_TRUE(same(at(std::string("Pieces/") + c.piece), from)) << c.what;
  EXPECT_EQ(s->flag_pieces_count, 0);
  EXPECT_FALSE(s->placed(find(std::string("Pieces/") + c.piece)));
  EXPECT_EQ(find(std::string("Pieces/") + c.piece)->getComponent<eng::SpriteRenderer>()->sortingOrder(), 1);
}

INSTANTIATE_TEST_SUITE_P(Flags, WrongDropTest,
                         ::testing::Values(WrongDrop{"another piece's slot", "1", "2"},
                                           WrongDrop{"the last slot", "4", "6"},
                                           WrongDrop{"no slot at all", "3", nullptr}));

TEST_F(FlagsTest, APlacedPieceStaysInItsSlotAndOnlySixDifferentPiecesFinishThePuzzle) {
  start("gee_g11_s2");
  gee_g11_s2* s = puzzle();
  ASSERT_NE(s, nullptr);
  dropOnSlot("1", "1");
  EXPECT_EQ(s->flag_pieces_count, 1);
  EXPECT_TRUE(same(at("Pieces/1"), at("Slots/slot1")));
  // The digit comes from the slot's name: in "slot1" the character at index 4 is 1.
  EXPECT_TRUE(logged("coll.name.Substring(4, 1)= 1"));

  // Dropping the same piece on its slot again and again neither moves it nor counts.
  for (int i = 0; i < 6; ++i) {
    drag({at("Slots/slot1"), {0, -4.6f, 0}});
    EXPECT_TRUE(same(at("Pieces/1"), at("Slots/slot1"))) << "a placed piece cannot be dragged away";
    // Starts a little off the slot's centre and ends on it. If each of the six rounds counted, the
    // total would be 7 and a single piece would have finished the puzzle.
    drag({at("Slots/slot1") + eng::Vec3{0.3f, 0.3f, 0}, at("Slots/slot1")});
  }
  EXPECT_EQ(s->flag_pieces_count, 1);
  EXPECT_EQ(s->current_stage, gee_g11_s2::gather_flag);
  EXPECT_TRUE(find("Pieces/1")->activeSelf());

  for (const char* k : {"2", "3", "4", "5"}) dropOnSlot(k, k);
  EXPECT_EQ(s->flag_pieces_count, 5);
  EXPECT_EQ(s->current_stage, gee_g11_s2::gather_flag);
  EXPECT_TRUE(switches.empty());

  dropOnSlot("6", "6");
  EXPECT_EQ(s->flag_pieces_count, 6);
  for (const char* k : {"1", "2", "3", "4", "5", "6"}) EXPECT_FALSE(find(std::string("Pieces/") + k)->activeSelf());
  auto* full = find("full_flag")->getComponent<eng::SpriteRenderer>();
  EXPECT_EQ(full->sortingOrder(), 2);
  // Runs just past the 1 s fade, with the switch still to come: the finished flag is seen before
  // the scene changes.
  game->runSeconds(1.05);
  EXPECT_NEAR(full->color().a, 1.0f, 1e-3f) << "the whole flag shows in 1 s";
  EXPECT_TRUE(switches.empty());
  ASSERT_TRUE(waitFor([&] { return !switches.empty(); }, 2));
  EXPECT_EQ(switches.front(), "gee_g11_s3");
  EXPECT_EQ(eng::Prefs::getInt("Gee_g3"), 1);
}

TEST_F(FlagsTest, TheHintComesTwicePerTenSecondsUntilTheFirstDragAndOncePerTenSecondsAfterEachDrop) {
  start("gee_g11_s2");
  gee_g11_s2* s = puzzle();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(waitFor([&] { return sound("j-10") != nullptr; }, 15));
  const double second_schedule = sound("j-10")->at + sound("j-10")->length;
  // Over 40 s each of the two schedules brings 4 hints, 8 in all. Running on to 40.5 makes sure
  // that the counted window, which closes at 40.1, has been played in full.
  game->runUntil([&] { return eng::Time::time() > second_schedule + 40.5; }, 60);
  // From the line's end on, two schedules: one since the start, one since the line.
  EXPECT_EQ(count("hp-49", second_schedule + 0.1, second_schedule + 40.1), 8);
  for (const char* line : {"hp-48", "j-10"}) {
    const double from = sound(line)->at, to = from + sound(line)->length;
    EXPECT_EQ(count("hp-49", from, to), 0) << "no hint over " << line;
  }

  drag({at("Pieces/2"), {0, -4.6f, 0}});  // a drop that places nothing
  const double dropped = eng::Time::time();
  game->runSeconds(9.8);
  EXPECT_EQ(count("hp-49", dropped, 1e9), 0) << "the drag cancelled both schedules";
  // Now 50.3 s after the drop: hints at 10, 20, 30, 40 and 50 make 5, where a surviving old
  // schedule would add more.
  game->runSeconds(40.5);
  EXPECT_EQ(count("hp-49", dropped, 1e9), 5) << "one schedule: after 10 s, then every 10 s";

  drag({at("Pieces/3"), {0, -4.6f, 0}});
  const double again = eng::Time::time();
  // Hints at 10, 20 and 30 s; the schedule left by the previous drop would push the count above 3
  // if it still ran.
  game->runSeconds(30.5);
  EXPECT_EQ(count("hp-49", again, 1e9), 3) << "each drop leaves exactly one schedule";
}

TEST_F(FlagsTest, TheUnpackingEndsWithTheFlagAndANextButtonThatPulsesAndIsPointedAtAfterThreeSeconds) {
  start("gee_g11_s1");
  auto* s = gee_g11_s1::instance.get();
  ASSERT_NE(s, nullptr);
  NextButton* next = s->next_button.get();
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(find("NextButton/Next")->activeSelf()) << "no way on while the family talks";
  EXPECT_TRUE(find("box")->activeSelf());
  EXPECT_FALSE(find("flag")->activeSelf());
  ASSERT_TRUE(waitFor([&] { return sound("mh-35") != nullptr; }, 40));
  ASSERT_TRUE(waitFor([&] { return state("Ririre", "unpack"); }, 10));
  EXPECT_TRUE(state("Mama", "idle"));
  // ShowFlag() follows 0.3 s after OpenBox() and plays this sound in the same call that swaps the
  // box for the flag, so both can be checked at once.
  ASSERT_TRUE(waitFor([&] { return sound("dzu_3") != nullptr; }, 1));
  EXPECT_FALSE(find("box")->activeSelf());
  EXPECT_TRUE(find("flag")->activeSelf());
  for (const char* line : {"hp-47", "j-8", "dh-34", "j-9", "mh-35"}) EXPECT_NE(sound(line), nullptr) << line;

  ASSERT_TRUE(waitFor([&] { return next->shown(); }, 5));
  EXPECT_TRUE(find("NextButton/Next")->activeSelf());
  const double shown = eng::Time::time();
  // By the class defaults the scale reaches 1.15 after 0.5 s, so this looks near the peak; 1.05
  // leaves some room.
  game->runSeconds(0.5);
  EXPECT_GT(find("NextButton/Next")->transform().localScale().x, 1.05f) << "pulsing";
  ASSERT_TRUE(waitFor([&] { return next->handShown(); }, 5));
  EXPECT_NEAR(eng::Time::time() - shown, 3.0, 0.05);
  game->runSeconds(5);
  EXPECT_TRUE(switches.empty()) << "the script itself switches nowhere";

  eng::inject::tapScreenNamed(game::child::screenPointOf(*find("NextButton/Next")), "Next");
  game->step(4);
  ASSERT_FALSE(switches.empty());
  EXPECT_EQ(switches.front(), "gee_g11_s2");
}
