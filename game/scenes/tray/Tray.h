#pragma once
// mj_g8_s1: Papa lays the breakfast tray for Mama with the child's help. A shopping list slides in
// and shows what is needed; the child taps what Papa asks for, step by step, and each thing moves
// onto the tray or plays its own animation (the teapot pours water, the coffee jar adds coffee and
// the water in the cup changes colour). A spoken hint repeats 10 s after the child's last action.
//
//   mj_g8_s1     the scene script
//   MoveOnTray   one breakfast thing: which stage accepts it, where it goes or what it plays

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/SceneScript.h"

namespace game {

class mj_g8_s1 : public SceneScript<mj_g8_s1> {
 public:
  enum Stages {
    DoNothing = 0,
    stage_1 = 1,
    stage_2 = 2,
    stage_3 = 3,
    stage_4 = 4,
    stage_5 = 5,
    stage_6 = 6,
    stage_7 = 7,
    stage_8 = 8
  };

  eng::Handle<eng::Animator> tessa_anim, ririre_anim, loe_anim;
  eng::Handle<eng::SpriteRenderer> water;
  bool is_water_on_cup = false, is_coffe_on_cup = false;
  eng::Handle<eng::GameObject> paper;  // the list; children 0..5 are its entries
  int stage_5_count = 0;

  // The water's colours: hot water, and coffee.
  static constexpr eng::Color kWaterColor{167 / 255.0f, 229 / 255.0f, 1, 1};
  static constexpr eng::Color kCoffeeColor{85 / 255.0f, 34 / 255.0f, 17 / 255.0f, 1};

  void NextStage();
  void AddProduct(const std::string& name);
  void HelpInvoke() override;

  void Stage_1();
  void Stage_2();
  void Stage_3_0();
  void Stage_3_1();
  void Stage_3_2();
  void Stage_6_0();
  void Stage_6_1();
  void Stage_7_0();
  void Stage_7_1();
  void TakeTray();
  void PapaTalksWithTray();
  void StartNextScene();
  void LoadNextScene();
  void PapaLeoExit();
  void RestartHint();

  int hints = 0;  // spoken hints so far

 protected:
  void start() override;

 private:
  void StopHint();
  void FadeInEntry(int child, float seconds);
  void FadeIn(eng::GameObject* go, float seconds);
  void ColourWater(eng::Color to);
};

class MoveOnTray : public eng::Component {
 public:
  int stage = 0;  // mj_g8_s1::Stages
  eng::Vec2 targetPosition{};
  bool changeSortingOrderWhileMoving = false;
  int moveSortingOrder = 0;
  int currentSortingOrder = 0;
  bool play_anim_on_tap = false;
  eng::Handle<eng::Animator> animator;
  std::string anim_1, anim_2;  // the clips of an object without an animator (a ClipPlayer)
  bool do_not_repeat = true;
  int number_of_starts = 0;
  bool set_tray_as_parretn = false;
  eng::Handle<eng::GameObject> tray;
  eng::Handle<eng::SpriteRenderer> spr_rnd;

  // Whether a tap now would be taken.
  bool accepts() const;

 protected:
  void start() override;
  void onEnable() override;

 private:
  void Tapped();
  void StartNextStage();
};

}  // namespace game
