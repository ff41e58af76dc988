#pragma once
// Story 3's afternoon: the new weathervane for Papa, and Papa comes home.
//
//   leo18_0         Tessa and Mama see the broken weathervane on the roof (a second camera)
//   leo_g18         (scene leo18_1) the child draws the outline on a tin sheet by joining points, the
//                   scissors cut it out, the rest of the sheet flies away
//   Scissors        the scissors that follow the cutting path and leave a trail
//   leo18_2         Papa has already eaten the cake; everybody laughs; back to the story frame
//   LeoController18 Papa's animation event

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/LineRenderer.h"
#include "framework/Scenes.h"
#include "game/flow/SceneScript.h"
#include "game/scenes/drawing/DrawByPoints.h"

namespace game {

// ---------------------------------------------------------------- the broken weathervane

class leo18_0 : public SceneScript<leo18_0> {
 public:
  enum Stages { DoNothing = 0, tessa_talks = 1, mama_talks = 2, roof_shown = 3, mama_talks_2 = 4 };

  eng::Handle<eng::GameObject> Hippo_mama, Tessa, Gee, cam1, cam2;
  eng::Handle<eng::Animator> Hippo_mama_anim, Tessa_anim, Gee_anim;

  void TessaSay();
  void MamaSay_1();
  void ShowRoof();
  void MamaSay_2();
  void LoadNextScene();

 protected:
  void start() override;
};

// ---------------------------------------------------------------- the new weathervane

// leo18_1: Mama gives the tin sheet; the child joins the rooster's markers (the outline figure's
// DrawByPoints, every stroke starting on the last reached marker); the scissors cut along the path,
// the rooster is shown and the rest of the sheet flies away.
class leo_g18 : public SceneScript<leo_g18> {
 public:
  enum Stages { waiting_for_mama = 0, drawing = 1, cutting = 2, vane_shown = 3 };

  eng::Handle<eng::GameObject> figure;  // the outline: DrawByPoints with its markers and line
  eng::Handle<eng::GameObject> vane_image, tinplate_sheet, scissors, scissors_points_holder, excess_metal;
  bool we_can_cut = false;  // Mama's lines are over: the finger draws
  bool metalSound = false;  // the cutting sound repeats
  int cut_sounds = 0;       // cutting sounds started

  DrawByPoints* outline() const;
  bool we_finished() const;

  void MamaSay_2();
  void AllowDrawing();
  void EndDrawLine();
  void CuttingSound();
  void ShowVane();
  void LoadNextScene();

 protected:
  void awake() override;
  void start() override;

 private:
  static float lineLength(const std::string& clip, float played);
};

// The scissors cut along the path under `scissors_points_holder` (its descendants in hierarchy
// order), leg by leg at 6 units per second, their tips turned along the way, leaving a trail while
// they go from one path point to the next; then they rest at `end_point` and the vane is shown.
class Scissors : public eng::Component {
 public:
  static constexpr float kSpeed = 6;  // world units per second

  eng::Handle<eng::GameObject> scissors_points_holder;
  std::vector<eng::Handle<eng::GameObject>> scissors_points;
  eng::Handle<eng::GameObject> end_point;
  eng::Handle<eng::LineRenderer> line_rnd;  // the cut trail
  int line_rnd_vertex_count = 0;
  int point_id = 0;
  float duraction = 0;
  float draw_delay = 0;
  bool start_draw = false;
  eng::SpriteRef image;
  eng::Handle<eng::GameObject> point;

  int legs = 0;                   // legs started
  std::vector<float> leg_times;   // each leg's duration, in order
  bool at_rest = false;           // moved to `end_point`

 protected:
  void start() override;
  void update() override;

 private:
  void TurnTowards(eng::Vec3 target);
  void Leg();
  void Arrived();
  void Done();
};

// ---------------------------------------------------------------- Papa comes home

class leo18_2 : public SceneScript<leo18_2> {
 public:
  eng::Handle<eng::GameObject> Tessa, Ririre, Hippo_mama, Hippo_papa;
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim, Hippo_mama_anim, Hippo_papa_anim;
  eng::Handle<eng::Camera> _camera;

  int leo_say_1_calls = 0;  // by the step and by Papa's animation; the dialogue starts at the first

  void Admire();
  void ZoomIn();
  void PapaComesIn();
  void PapaEats();
  void LeoSay_1();
  void MamaSay();
  void ChildrenLaugh();
  void PapaSay_2();
  void TessaSay();
  void PapaSay_3();
  void PapaEatsMore();
  void EverybodyLaughs();
  void PapaSay_4();
  void AllLaugh();
  void StartNextScene();
  void LoadNextScene();

 protected:
  void start() override;

 private:
  bool dialogue_started_ = false;
  void laugh(std::initializer_list<std::pair<eng::Handle<eng::Animator>*, float>> who);
};

// On Papa: his eating animation calls Test_1.
class LeoController18 : public eng::Component {
 public:
  void Test_1();
};

}  // namespace game
