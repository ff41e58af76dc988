#pragma once
// The baking scenes: Mama and the children make the birthday cake in the kitchen.
//
//   hp_g2_s1, leo17_1   the kitchen: Mama says what they are going to do (a cut-scene)
//   hp_g2_s2, leo17_2   the dough: tap the ingredients into the bowl, stir, tap the bowl to pour
//   hp_g2_s3, leo17_3   the oven: the cake bakes, the flame goes out, the door opens (a cut-scene)
//   hp_g2_s4, leo17_4   the cake: drag the candles and the fruit onto it, draw a line of cream
//
// Each pair is one template with a table of what differs between the two stories. The props are
// templates over the scene they report to, so each story has its own copies (MoveToBowl for
// hp_g2_s2, MoveToBowl1 for leo17_2, and so on).

#include <algorithm>
#include <string>
#include <vector>

#include "audio/AudioController.h"
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"
#include "framework/Scenes.h"
#include "game/flow/SceneScript.h"

namespace game {

// ---------------------------------------------------------------- the shared hint timing

// A story scene whose hints wait for the line that is playing: every line the scene says is
// remembered with its end, and a hint that falls due while a line still plays waits for its end.
template <class T>
class BakingScript : public SceneScript<T> {
 public:
  // Says a line in VOICE (or plays a list in `group`) and remembers when it ends.
  float Talk(const std::string& clip);
  float TalkAll(const std::vector<std::string>& clips, Zell::Audio::StreamGroup group);
  bool talking() const;
  // Stops every sound but music (the child's action starts a new phase): nothing is playing any more.
  void Hush() {
    this->StopTalking();
    talking_until_ = 0;
  }

  // The check-speak hint: after `limit` seconds (and the end of the line that is playing) the scene's
  // Hint() plays; with `second_wait` > 0 it waits that much more (and the hint's end) before the next
  // count, otherwise it counts again once the hint is over.
  void StartCheckSpeak(float limit, float second_wait = 0);
  void RestartCheckSpeak() { StartCheckSpeak(limit_, second_wait_); }
  void StopCheckSpeak() { this->stopSequence("CheckSpeak"); }
  virtual float Hint() { return 0; }

 private:
  eng::Routine CheckSpeakRoutine(float limit, float second_wait);
  eng::Routine WaitGameSeconds(float seconds);
  double talking_until_ = 0;
  float limit_ = 10, second_wait_ = 0;
};

// ---------------------------------------------------------------- the kitchen

struct KitchenTwin {
  const char* line;
  Zell::Scenes next;
};

template <class T>
class KitchenIntro : public BakingScript<T> {
 public:
  eng::Handle<eng::Animator> Hippo_mama_anim;

  void MamaTalks();
  void StartNextScene();

 protected:
  void start() override;
};

class hp_g2_s1 : public KitchenIntro<hp_g2_s1> {
 public:
  static const KitchenTwin kTwin;
};
class leo17_1 : public KitchenIntro<leo17_1> {
 public:
  static const KitchenTwin kTwin;
};

// ---------------------------------------------------------------- the dough

struct DoughTwin {
  const char* stage_2_line;               // said when the three first ingredients are in
  Zell::Audio::StreamGroup stage_2_hint;  // the group of the stage-2 hint list
  const char* missing_ingredient;         // "<prop> is not present on help_transform["
  bool pulse_checks_list;                 // the stage-1 pulse stops early on a short list
  bool silent_stage_1;                    // the stage-1 ingredients go in without their sound
  Zell::Scenes next;
};

template <class T>
class DoughScene : public BakingScript<T> {
 public:
  enum Stages { DoNothing = 0, stage_1 = 1, stage_2 = 2, stage_3 = 3, stage_4 = 4, stage_5 = 5, stage_6 = 6 };

  eng::Handle<eng::Animator> tessa_anim, mamaJosie_anim;  // not driven by the script
  int stage_1_count = 0, stage_2_count = 0;
  std::vector<std::string> help_sounds;
  std::vector<eng::Handle<eng::GameObject>> help_transform;

  DoughScene();
  void NextStage();
  void Stage_1_0();
  void Stage_2_0();
  void Stage_3_0();
  void Stage_3_1();
  void Stage_4_0();
  void Stage_5_0();
  void StartNextScene();
  float Hint() override;

 protected:
  void start() override;

 private:
  static const DoughTwin& twin() { return T::kTwin; }
  void Pulse(std::size_t index);
};

class hp_g2_s2 : public DoughScene<hp_g2_s2> {
 public:
  static const DoughTwin kTwin;
};
class leo17_2 : public DoughScene<leo17_2> {
 public:
  static const DoughTwin kTwin;
};

// One ingredient on the table: tapped in its stage, it flies into the bowl.
template <class S>
class Ingredient : public eng::Component {
 public:
  int stage = 0;
  eng::Handle<eng::GameObject> product_in_bowl;
  std::string actionSound;
  std::string delayActionSound = "0";
  bool isTaped = false;
  eng::Handle<eng::Animator> anim;

  bool IsTaped() const { return isTaped; }
  void Activate_product_in_bowl();

 protected:
  void onEnable() override;

 private:
  void Tapped();
};

template <class S>
class StirringSpoon;

// The bowl: counts the strokes, shows the mixture getting smoother, pours the dough when tapped.
template <class S>
class Bowl : public eng::Component {
 public:
  static inline eng::Handle<Bowl> instance;

  int stage = 0;
  int mix_count = 0;
  eng::Handle<StirringSpoon<S>> spoon_stirring;
  eng::Handle<eng::SpriteRenderer> bowl_mix;
  std::vector<eng::SpriteRef> bowl_mix_sprts;
  std::vector<eng::Handle<eng::GameObject>> products_in_bowl;
  eng::Handle<eng::GameObject> bubble, dough;
  eng::Handle<eng::Animator> bowl_anim;

  void StartMix();
  void Mix();
  void StopMix();
  void ActivateDoughInForm();
  // Strokes the stirring takes: one per mixture picture, and one more that finishes it.
  int strokesNeeded() const { return static_cast<int>(bowl_mix_sprts.size()) + 1; }

 protected:
  void awake() override { instance = this; }
  void onDestroy() override {
    if (instance.get() == this) instance = nullptr;
  }
  void onEnable() override;
};

// The spoon: dragged left and right inside the bowl, it stirs.
template <class S>
class StirringSpoon : public eng::Component {
 public:
  int stage = 0;
  eng::Vec2 offset{};
  eng::Handle<eng::GameObject> Spoon;  // the picture, which tilts
  eng::Handle<eng::Collider2D> bowl;
  float bowlHalfWidth = 1.3f;
  float min_dist = 0.5f;
  float prev_pos = 0;
  bool focus = false, activated = false, inBowl = false;
  eng::Handle<eng::SpriteRenderer> glow;

  static constexpr eng::Vec3 kRest{-0.374f, -2.751f, 0};

  void Activate(bool on) { activated = on; }
  void Glow(bool on);
  void ReleaseSpoon();
  void Init(float duration);

 protected:
  void start() override { Init(0); }
  void onEnable() override;
};

using MoveToBowl = Ingredient<hp_g2_s2>;
using MoveToBowl1 = Ingredient<leo17_2>;
using BowlController = Bowl<hp_g2_s2>;
using BowlController1 = Bowl<leo17_2>;
using SpoonStirring = StirringSpoon<hp_g2_s2>;
using SpoonStirring1 = StirringSpoon<leo17_2>;

// ---------------------------------------------------------------- the oven

struct OvenTwin {
  const char* ready_line;
  Zell::Scenes next;
};

template <class T>
class OvenScene : public BakingScript<T> {
 public:
  eng::Handle<eng::GameObject> valve_trns, fire_trns, door_closed, door_opened;
  std::string cake_anim_clip;  // the baking animation's clip; its length is the baking time
  eng::Handle<eng::SpriteRenderer> burner_spr_rnd;
  eng::SpriteRef burner_spr;
  bool workSound = false;

  float bakingTime() const;
  void WorkSound();
  void SwitchOffFiew();
  void CakeReady();
  void LoadNextScene();
  void StartNextScene();

 protected:
  void start() override;

 private:
  static const OvenTwin& twin() { return T::kTwin; }
  eng::Routine Hum();
};

class hp_g2_s3 : public OvenScene<hp_g2_s3> {
 public:
  static const OvenTwin kTwin;
};
class leo17_3 : public OvenScene<leo17_3> {
 public:
  static const OvenTwin kTwin;
};

// ---------------------------------------------------------------- the cake

struct CakeTwin {
  const char* entry_6;                    // the last decoration instruction
  Zell::Audio::StreamGroup hint_group;    // the opening instructions are FX in both
  bool release_on_lift;                   // lifting the piping bag stops the cream sound
  const char* progress;
  Zell::Scenes next;
};

template <class S>
class Cake;

template <class T>
class CakeScene : public BakingScript<T> {
 public:
  enum Stages { DoNothing = 0, stage_1 = 1 };

  eng::Handle<Cake<T>> component_counter;
  std::vector<std::string> mom_sounds;

  static constexpr float kSilence = 0.001f;

  CakeScene();
  void HelpSoundChooer();
  void LoadNextScene();
  void StartNextScene();
  float Hint() override;
  bool leaving() const { return leaving_; }

 protected:
  void start() override;

 private:
  static const CakeTwin& twin() { return T::kTwin; }
  void Silence(std::size_t from, std::size_t to);
  float last_hint_ = 0;
  bool leaving_ = false;
};

class hp_g2_s4 : public CakeScene<hp_g2_s4> {
 public:
  static const CakeTwin kTwin;
};
class leo17_4 : public CakeScene<leo17_4> {
 public:
  static const CakeTwin kTwin;
};

// The cake: gives out the free spots and counts the pieces of work.
template <class S>
class Cake : public eng::Component {
 public:
  static inline eng::Handle<Cake> instance;

  std::vector<eng::Vec2> candles_positions, decorations_positions;
  eng::Vec2 zero_postion{};
  eng::Handle<eng::Collider2D> cake_collider;
  int cake_count = 0, candle_count = 0, banana_count = 0;

  int Candle_count() const { return candle_count; }
  int Banana_count() const { return banana_count; }
  eng::Vec2 FindPostion(const eng::GameObject& item, bool isCandle);
  void CheckCake();
  float Cream_line() const;
  eng::ui::Image* creamImage() const;

 protected:
  void awake() override { instance = this; }
  void start() override;
  void onDestroy() override {
    if (instance.get() == this) instance = nullptr;
  }
};

// A candle or a decoration on the plate, dragged onto the cake.
template <class S>
class CakeItem : public eng::Component {
 public:
  int stage = 1;
  eng::Vec2 start_position{};
  float start_z_rotation = 0;
  bool isOnCake = false, focus = false, isCandle = false;

 protected:
  void start() override;
  void onEnable() override;
};

// The piping bag: dragged over the cake, it draws the cream line.
template <class S>
class PipingBag : public eng::Component {
 public:
  int stage = 1;  // not consulted
  bool focus = false;
  eng::Handle<eng::GameObject> Cream, overlap_point;
  bool is_on_CreamArea = false, start_draw_cream = false, cream_line_is_full = false, creamSound = false,
       is_left_to_right = true;
  eng::Handle<eng::ui::Image> CreamImage;

  static constexpr eng::Vec3 kRest{-4.2f, 0.13f, 0};
  static constexpr float kLineWidth = 4.25f;  // world x 0 .. 4.25 is the line's length

  void Init();

 protected:
  void start() override { Init(); }
  void onEnable() override;

 private:
  void Held(const eng::TouchEvent& e);
  void ExtendLine(float x);
  void CreamSound();
};

using CakeController = Cake<hp_g2_s4>;
using CakeController1 = Cake<leo17_4>;
using MoveToCake = CakeItem<hp_g2_s4>;
using MoveToCake1 = CakeItem<leo17_4>;
using CreamHolder = PipingBag<hp_g2_s4>;
using CreamHolder1 = PipingBag<leo17_4>;

template <class T>
float BakingScript<T>::Talk(const std::string& clip) {
  float length = this->Say(clip);
  talking_until_ = std::max(talking_until_, eng::Time::time() + length);
  return length;
}

template <class T>
float BakingScript<T>::TalkAll(const std::vector<std::string>& clips, Zell::Audio::StreamGroup group) {
  float length = Zell::Audio::AudioController::PlaySound(clips, group);
  talking_until_ = std::max(talking_until_, eng::Time::time() + length);
  return length;
}

template <class T>
bool BakingScript<T>::talking() const {
  return eng::Time::time() < talking_until_;
}

template <class T>
void BakingScript<T>::StartCheckSpeak(float limit, float second_wait) {
  limit_ = limit;
  second_wait_ = second_wait;
  this->stopSequence("CheckSpeak");
  this->startSequence(CheckSpeakRoutine(limit, second_wait), "CheckSpeak");
}

template <class T>
eng::Routine BakingScript<T>::WaitGameSeconds(float seconds) {
  // Frame time, so the count stops while the game is paused; then the line that plays ends.
  float counter = 0;
  while (counter < seconds) {
    co_await eng::wait::nextFrame();
    counter += eng::Time::deltaTime();
  }
  while (talking()) co_await eng::wait::nextFrame();
}

template <class T>
eng::Routine BakingScript<T>::CheckSpeakRoutine(float limit, float second_wait) {
  for (;;) {
    co_await WaitGameSeconds(limit);
    float length = Hint();
    talking_until_ = std::max(talking_until_, eng::Time::time() + length);
    if (second_wait > 0) co_await WaitGameSeconds(second_wait);
    else while (talking()) co_await eng::wait::nextFrame();
  }
}

}  // namespace game
