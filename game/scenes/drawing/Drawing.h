#pragma once
// The birthday-card scenes of story 1.
//
//   mj_g6_s1      Tessa asks for a clean sheet among several on the table, then for three pencils;
//                 wrong sheets come forward and go back, the toys hop aside when tapped
//   g1_s2_MJ      (scene mj_g7_s1) pictures drawn by joining numbered markers (DrawByPoints), each
//                 with the pencil of its colour, which pulses in the pencil box until it is taken
//   mj_g7_s2      Tessa says the card is ready and the children run off
//   TakePaper, TakePencils, MoveToys, TakeColorPencil   the props

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/SceneScript.h"
#include "game/scenes/drawing/DrawByPoints.h"

namespace game {

// ---------------------------------------------------------------- paper and pencils

class mj_g6_s1 : public SceneScript<mj_g6_s1> {
 public:
  enum Stages { DoNothing = 0, stage_1 = 1, stage_2 = 2, stage_3 = 3, stage_4 = 4, stage_5 = 5, stage_6 = 6 };
  static const char* StageName(int stage);

  eng::Handle<eng::Animator> tessa_anim, ririre_anim;
  eng::Handle<eng::GameObject> tessa_left_hand;
  int pencils_count = 0;
  std::vector<std::string> wrong_paper_sounds{"hp-21", "hp-22", "hp-23"};

  void StartStage_1();
  void TessaIdle();
  void SetStage_1();
  void TessaSayWhenGetWrongPaper();
  void Stage_2();
  void TessaIdleSit();
  void Stage_3();
  void TessaSayWhenGetPencil();
  void Stage4();
  void StartNextScene();
  void LoadNextScene();

  int stage_2_runs = 0;  // how often the children sat down (once)

 protected:
  void start() override;

 private:
  void SitsDown(eng::Animator* who, float offset);
};

// One sheet of paper on the table.
class TakePaper : public eng::Component {
 public:
  eng::Vec2 moveToPosition{0, 0};
  eng::Vec2 startPos{};
  bool isClearPaper = false;
  bool isMoved = false;  // presented, returning, or (the clean sheet) taken
  eng::Handle<eng::SpriteRenderer> spr;

 protected:
  void start() override;
  void onEnable() override;

 private:
  void Tapped();
  void ReturnBack();
};

// A pencil on the table.
class TakePencils : public eng::Component {
 public:
  eng::Vec2 MoveToPosition{};
  eng::Handle<eng::SpriteRenderer> spr;
  bool is_taped = false;

 protected:
  void start() override;
  void onEnable() override;
};

// A toy that hops aside when tapped and comes back.
class MoveToys : public eng::Component {
 public:
  eng::Vec2 MoveToPosition{};
  eng::Vec2 startPosition{};
  bool moving = false;

 protected:
  void start() override;
  void onEnable() override;
};

// ---------------------------------------------------------------- drawing by points

class g1_s2_MJ : public SceneScript<g1_s2_MJ> {
 public:
  int pencil_color = 0;
  int need_color = 0;
  std::vector<eng::Handle<eng::GameObject>> images;  // the pictures' templates (inactive), in order
  int current_image_to_draw = 0;
  eng::Handle<eng::GameObject> DrawByPoint;           // the picture being drawn (a copy)
  std::vector<std::string> wrong_pencil_sounds{"hp-28", "hp-29"};
  bool is_error = false;

  void SpawnImage();
  void TessaSay();
  void ErrorOver();
  void StartNextScene();
  void LoadNextScene();

  DrawByPoints* current() const;

 protected:
  void start() override;
};

// A pencil in the pencil box (tag "pencil").
class TakeColorPencil : public eng::Component {
 public:
  int pencil_color = 0;
  eng::Handle<eng::GameObject> pencil_selection;
  bool tip = false;
  bool firstTap = false;
  eng::Vec3 rest_scale{1, 1, 1};

 protected:
  void start() override;
  void update() override;
  void onEnable() override;
};

// ---------------------------------------------------------------- the card is ready

class mj_g7_s2 : public SceneScript<mj_g7_s2> {
 public:
  eng::Handle<eng::GameObject> Tessa, Ririre;
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim;

  void RunOff();
  void StartNextScene();
  void LoadNextScene();

 protected:
  void start() override;
};

}  // namespace game
