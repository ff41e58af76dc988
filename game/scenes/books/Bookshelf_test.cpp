// leo15_1 played headless with real drags: where shelved books go, when the show is complete, Mama's
// praise and corrections, and the hint's timing.

#include "engine/core/Random.h"
#include "engine/input/Picking.h"
#include "engine/render/SpriteRenderer.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/scenes/books/Books.h"
#include "game/testing/StorySceneTest.h"

using namespace game;

namespace {

// Drives the sorting game through injected drags, so picking, the touch handlers and the shelves
// are tested together. A test first calls reachSorting, which plays the dialogue until books can
// be dragged, then uses booksFor to find the books of a shelf and drop to move one. Results are
// read from the counters of leo15_1, from the sounds played and from where the books end up. Times
// are measured from sorting_began or from recorded sounds.
class Bookshelf : public game::testing::StorySceneTest {
 public:
  leo15_1* reachSorting(std::uint64_t seed = 1) {
    start("leo15_1", seed);
    leo15_1* s = nullptr;
    // The condition also stores the scene pointer, so s is null if the scene never appeared; the
    // tests check for that before using it.
    EXPECT_TRUE(waitFor([&] { return (s = leo15_1::instance.get()) && s->we_can_drag_books; }, 120));
    // Taken once the flag is seen, perhaps a little after it was set, so the timing checks need a
    // small tolerance.
    sorting_began = eng::Time::time();
    return s;
  }
  eng::GameObject* book(int i) { return find("books_on_scene/book_" + std::to_string(i)); }
  std::vector<int> booksFor(const std::string& shelf) {
    std::vector<int> out;
    for (int i = 1; i <= 12; ++i)
      if (book(i)->getComponent<Book>()->shelf_type == shelf) out.push_back(i);
    return out;
  }
  // Drags book i by its middle and lets go over the middle of the named object.
  void drop(int i, const std::string& onto) {
    // Both ends are worked out before the drag, since the book moves with the finger. The finger
    // ends over the middle of the target, and that point is what Book::Drop tests.
    const eng::Vec3 from = eng::picking::screenToWorld(child::screenPointOf(*book(i)));
    const eng::Vec3 to = eng::picking::screenToWorld(child::screenPointOf(*find(onto)));
    eng::inject::dragWorld({from, {from.x, from.y + 1, 0}, to}, 6);
    game->step(16);
  }
  double sorting_began = 0;
};

}  // namespace

TEST_F(Bookshelf, EachShelvedBookGoesOneSpacingLeftAndOnlyFourOnEveryShelfCompleteTheShow) {
  leo15_1* s = reachSorting();
  ASSERT_NE(s, nullptr);
  auto* shelves = Cupboard::instance.get();
  ASSERT_NE(shelves, nullptr);
  struct Shelf {
    const char* name;
    eng::Vec2 first;
  };
  const Shelf order[] = {{"blue_shelf", shelves->blue_books_pos},
                         {"yellow_shelf", shelves->yellow_books_pos},
                         {"green_shelf", shelves->green_books_pos}};
  int shelved = 0;
  for (const Shelf& shelf : order) {
    const auto books = booksFor(shelf.name);
    ASSERT_EQ(books.size(), 4u) << shelf.name;
    for (int n = 0; n < 4; ++n) {
      // Read before shelved goes up: with 11 books away, this is the twelfth and the only one that
      // may end the game.
      const bool last = shelved == 11;
      drop(books[static_cast<std::size_t>(n)], std::string("Cupboard/") + shelf.name);
      ++shelved;
      // Longer than the 0.2 s tweens of PutBookOnShelf, so the checks below see the final place,
      // tilt and size.
      game->runSeconds(0.25);
      auto* b = book(books[static_cast<std::size_t>(n)]);
      EXPECT_TRUE(b->getComponent<Book>()->placed()) << shelf.name << " " << n;
      EXPECT_FALSE(b->getComponent<Book>()->enabled());
      EXPECT_NEAR(b->transform().position().x, shelf.first.x - shelves->book_steep * static_cast<float>(n), 1e-3);
      EXPECT_NEAR(b->transform().position().y, shelf.first.y, 1e-3);
      EXPECT_NEAR(b->transform().localScale().x, 1, 1e-3);
      const float tilt = b->transform().eulerAngles().z;
      // Angles may be read as 0 to 360, so a small tilt to the other side appears near 360: 357
      // becomes -3.
      const float signed_tilt = tilt > 180 ? tilt - 360 : tilt;
      EXPECT_GE(signed_tilt, -5.01f);
      // The random range leaves out its upper bound 5, so 4 is the largest tilt; the 0.01 is for
      // rounding.
      EXPECT_LE(signed_tilt, 4.01f);
      EXPECT_EQ(b->getComponent<eng::SpriteRenderer>()->sortingOrder(), n + 10);
      // Checked after each book, so an ending that comes too early fails as well as one that does
      // not come.
      EXPECT_EQ(s->current_stage == leo15_1::all_shelved, last) << "after " << shelved << " books";
    }
  }
  EXPECT_TRUE(state("Tessa", "joy_3"));
  EXPECT_EQ(s->corrections, 0);

  // A placed book no longer reacts.
  const eng::Vec3 where = book(booksFor("blue_shelf")[0])->transform().position();
  drop(booksFor("blue_shelf")[0], "Cupboard/yellow_shelf");
  // If the book had reacted, it would have been lifted and moved away from its place in the row.
  EXPECT_NEAR(book(booksFor("blue_shelf")[0])->transform().position().x, where.x, 1e-3);

  ASSERT_TRUE(waitFor([&] { return requested("leo16_1"); }, 40));
  for (const char* line : {"mh-52", "hp-66", "hp-67", "mh-53"}) EXPECT_EQ(count(line), 1) << line;
}

TEST_F(Bookshelf, EveryWrongDropIsCorrectedAndAboutEverySecondRightOneIsPraised) {
  static const char* const kPraise[] = {"mh-45", "mh-46", "mh-47", "mh-48"};
  static const char* const kCorrection[] = {"mh-49", "mh-50", "mh-51"};
  auto heard = [&](auto& lines) {
    // Adds up all variants, because the one Mama says is drawn at random.
    int n = 0;
    for (const char* l : lines) n += count(l);
    return n;
  };
  leo15_1* s = reachSorting(3);
  ASSERT_NE(s, nullptr);
  const auto yellow = booksFor("yellow_shelf"), green = booksFor("green_shelf"), blue = booksFor("blue_shelf");
  // Wrong shelves, and once the floor (no shelf at all): each is corrected and the book comes back.
  const eng::Vec3 home = book(yellow[0])->transform().position();
  drop(yellow[0], "Cupboard/green_shelf");
  drop(green[0], "Cupboard/blue_shelf");
  drop(blue[0], "Mama");
  // Longer than the 0.5 s flight home in Book::Return.
  game->runSeconds(0.6);
  EXPECT_EQ(s->corrections, 3);
  EXPECT_EQ(heard(kCorrection), 3);
  EXPECT_EQ(heard(kPraise), 0);
  EXPECT_FALSE(book(yellow[0])->getComponent<Book>()->placed());
  EXPECT_NEAR(book(yellow[0])->transform().position().x, home.x, 1e-3);
  EXPECT_NEAR(book(yellow[0])->transform().localScale().x, 1, 1e-3);

  // Eleven right books (the twelfth would end the sorting): some praised, some not.
  int right = 0;
  for (auto* list : {&yellow, &green, &blue})
    for (int i : *list)
      if (right < 11) drop(i, std::string("Cupboard/") + book(i)->getComponent<Book>()->shelf_type), ++right;
  // Still the three from the wrong drops: right ones must not add a correction.
  EXPECT_EQ(s->corrections, 3);
  EXPECT_EQ(s->praises, heard(kPraise));
  // With a chance of one half, eleven books give about five or six praises. The wide bounds catch
  // a praise that comes nearly always or nearly never.
  EXPECT_GE(s->praises, 2) << "about every second right book";
  EXPECT_LE(s->praises, 9);
}

TEST_F(Bookshelf, TheHintComesTwelveSecondsAfterTheSortingStartsThenEveryEightAndAfterARemarkEveryTen) {
  leo15_1* s = reachSorting();
  ASSERT_NE(s, nullptr);
  // The hint repeats a line already spoken in the dialogue, so earlier plays are counted first and
  // the first hint has the index before.
  const int before = count("mh-44");  // Mama's last line of the dialogue
  // Three hints take about 12 + 8 + 8 = 28 s when the line is short, within the 40 s limit.
  ASSERT_TRUE(waitFor([&] { return count("mh-44") == before + 3; }, 40));
  const double frame = 1.0 / 60;
  EXPECT_NEAR(sound("mh-44", before)->at - sorting_began, 12, 2 * frame);
  // Every 8 s, or once the line is over where it lasts longer (it never talks over itself).
  const double period = std::max(8.0, double(sound("mh-44", before)->length));
  EXPECT_NEAR(sound("mh-44", before + 1)->at - sound("mh-44", before)->at, period, 2 * frame);
  EXPECT_NEAR(sound("mh-44", before + 2)->at - sound("mh-44", before + 1)->at, period, 2 * frame);

  // A wrong drop: the correction, then the hint 12 s later and every 10 s after that.
  drop(booksFor("yellow_shelf")[0], "Cupboard/blue_shelf");
  ASSERT_EQ(s->corrections, 1);
  double remark = 0;
  // Only one of the three corrections has been played, so this finds its start whichever was
  // drawn.
  for (const char* l : {"mh-49", "mh-50", "mh-51"})
    if (sound(l)) remark = sound(l)->at;
  ASSERT_GT(remark, 0);
  // Counted anew after the drop, so the hints that follow the remark are told apart from the
  // earlier ones.
  const int at_remark = count("mh-44");
  ASSERT_TRUE(waitFor([&] { return count("mh-44") == at_remark + 2; }, 40));
  EXPECT_NEAR(sound("mh-44", at_remark)->at - remark, 12, 2 * frame);
  EXPECT_NEAR(sound("mh-44", at_remark + 1)->at - sound("mh-44", at_remark)->at,
              std::max(10.0, double(sound("mh-44", at_remark)->length)), 2 * frame);
  // Three hints before the wrong drop and two after it: the remark replaced the pending hint and
  // did not add a second series.
  EXPECT_EQ(s->hints, 3 + 2);
}
