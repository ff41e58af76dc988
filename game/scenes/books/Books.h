#pragma once
// Story 3's morning in the bedroom: the books and the photo album.
//
//   leo15_0              Tessa and Ririre come in, Mama wakes up, sneaks out, the children follow
//   leo15_1              Ririre drops a pile of books; the child shelves twelve books by colour
//   Book, Cupboard       a draggable book; the three coloured shelves that take them
//   RirireController_15  Ririre's stumbling-animation events (the books fall)
//   leo16_1              the child leafs through the album and puts two photos into the frames
//   AlbumController      the album's spreads and page turns; Photo: a draggable photo slot
//   leo16_2              a short dialogue, then on to the kitchen

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/Scenes.h"
#include "game/flow/SceneScript.h"

namespace game {

// Turns a character round (mirrors it by its x scale).
inline void turnAround(const eng::Handle<eng::GameObject>& who) {
  if (auto* g = who.get()) {
    eng::Vec3 s = g->transform().localScale();
    g->transform().setLocalScale({-s.x, s.y, s.z});
  }
}

// ---------------------------------------------------------------- Mama wakes up

class leo15_0 : public SceneScript<leo15_0> {
 public:
  enum Stages { DoNothing = 0, kids_come_in = 1, tessa_talks = 2, mama_wakes = 3, mama_gets_up = 4, sneaking = 5 };

  eng::Handle<eng::GameObject> Hippo_mama, Tessa, Ririre, blanket;
  eng::Handle<eng::Animator> Hippo_mama_anim, Tessa_anim, Ririre_anim;
  std::string anim_1 = "wake_up", anim_2 = "get_up";  // Mama's clips, used for their lengths
  eng::Handle<eng::SpriteRenderer> blanket_spr_rnd, bed_1;

  void KidsComeIn();
  void TessaSay();
  void MamaWakesUp();
  void MoveBlanket();
  void MamaGetsOut();
  void Sneak();

 protected:
  void awake() override;
  void start() override;

 private:
  eng::Routine SneakOut();
};

// ---------------------------------------------------------------- the bookshelf

class leo15_1 : public SceneScript<leo15_1> {
 public:
  enum Stages { DoNothing = 0, dialogue = 1, fetching_books = 2, dialogue_2 = 3, sorting = 4, all_shelved = 5 };

  eng::Handle<eng::GameObject> Hippo_mama, Tessa, Gee;
  eng::Handle<eng::Animator> Hippo_mama_anim, Tessa_anim, Gee_anim;
  bool we_can_drag_books = false;

  int praises = 0, corrections = 0, hints = 0;  // for the scripted child and tests

  void TessaSay_1();
  void HippoMammaSay_1();
  void TessaSay_2();
  void HippoMammaSay_2();
  void GeeSay_1();
  void GeeRunsForBooks();
  void TessaSay_3();
  void HippoMammaSay_3();
  void GeeSay_2();
  void HippoMammaSay_4();
  void HippoMammaSay_5();
  void StartSorting();
  void BookDragHelp();
  void HippoMammaIdle();
  void HippoMammaSay_6();  // praise
  void HippoMammaSay_7();  // correction
  void EveryoneLaughs();
  void HippoMammaSay_8();
  void TessaThinks();
  void TessaSay_5();
  void HippoMammaSay_9();
  void LoadNextScene();

 protected:
  void start() override;

 private:
  void MamaRemark(const char* line);
  bool tessa_said_3_ = false;
  float hint_period_ = 8;
};

class Book : public eng::Component {
 public:
  eng::Vec2 start_pos{};
  eng::Vec3 start_rotation{};
  bool we_can_drag = false;
  eng::Vec3 pos{};
  eng::Vec3 posOffset{-0.75f, 0.75f, 1};
  std::string shelf_type;
  eng::Handle<eng::SpriteRenderer> spr_rndr;

  bool placed() const { return placed_; }

 protected:
  void start() override;
  void onEnable() override;

 private:
  void Lift();
  void Return();
  void Drop(const eng::TouchEvent& e);
  bool placed_ = false;
};

class Cupboard : public eng::Component {
 public:
  static inline eng::Handle<Cupboard> instance;

  std::vector<eng::Handle<eng::GameObject>> yellow_books, green_books, blue_books;
  eng::Vec2 yellow_books_pos{}, green_books_pos{}, blue_books_pos{};
  float book_steep = 0.5f;

  void PutBookOnShelf(eng::GameObject& book, const std::string& shelf);
  bool full() const { return yellow_books.size() == 4 && green_books.size() == 4 && blue_books.size() == 4; }

 protected:
  void awake() override { instance = this; }
  void onDestroy() override {
    if (instance.get() == this) instance = nullptr;
  }
};

// On Ririre: the events of his stumbling animation.
class RirireController_15 : public eng::Component {
 public:
  eng::Handle<eng::GameObject> books_on_gee_anim, books_on_scene, toyCar;
  int k = 0;

  void BooksOn();
  void ChangeBooks();
  void TessaSay_3();

 private:
  eng::Routine BookSounds();
};

// ---------------------------------------------------------------- the photo album

class leo16_1 : public SceneScript<leo16_1> {
 public:
  eng::Handle<eng::GameObject> handHelper;
  bool we_can_use_album = false;
  int photo_count = 0;
  int wrong_photos = 0;

  void AddPhoto();
  void WrongPhoto();
  void Intro();

 protected:
  void start() override;
};

class AlbumController : public eng::Component {
 public:
  static inline eng::Handle<AlbumController> instance;

  eng::Handle<eng::GameObject> page_left, page_right, fake_page_left, fake_page_right;
  int pages_count = 0;
  int current_page = 0;
  float page_flip_time = 0.3f;
  bool isFliped = false;
  std::vector<std::string> photos_sprites;  // four per spread: 4·s + slot
  std::vector<eng::Handle<eng::SpriteRenderer>> main_photos, left_photos, fake_left, right_photos, fake_right;
  std::string watermark;

  void TurnForward();
  void TurnBack();
  void ReplaceSprite(const std::string& photo_name);
  // The sprite a slot of the open spread shows ("" outside the list).
  const std::string& spriteOf(int spread, int slot) const;

 protected:
  void awake() override { instance = this; }
  void onDestroy() override {
    if (instance.get() == this) instance = nullptr;
  }
  void start() override;
  void onEnable() override;

 private:
  static void show(const eng::Handle<eng::SpriteRenderer>& r, const std::string& sprite);
  void showSlots(const std::vector<eng::Handle<eng::SpriteRenderer>>& slots, int first, int spread);
};

class Photo : public eng::Component {
 public:
  eng::Vec3 start_pos{}, start_rotation{};
  eng::Handle<eng::GameObject> start_parent;
  eng::Vec3 pos{};
  bool isMovable = true;
  int page = -1;
  eng::Handle<eng::SpriteRenderer> spr_rnd;

 protected:
  void start() override;
  void onEnable() override;

 private:
  static bool usable();
  std::string spriteName() const;
  void DragStart(const eng::TouchEvent& e);
  void Drag(const eng::TouchEvent& e);
  void DragEnd(const eng::TouchEvent& e);
  bool held_ = false;
};

// ---------------------------------------------------------------- off to the kitchen

class leo16_2 : public SceneScript<leo16_2> {
 public:
  eng::Handle<eng::GameObject> Hippo_mama, Tessa, Gee;
  eng::Handle<eng::Animator> Hippo_mama_anim, Tessa_anim, Gee_anim;

  void MamaSay_1();
  void TessaSay_1();
  void MamaSay_2();
  void AllJoy();
  void LoadNextScene();

 protected:
  void start() override;
};

}  // namespace game
