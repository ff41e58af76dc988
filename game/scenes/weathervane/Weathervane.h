#pragma once
// Story 3's afternoon: the new weathervane for Papa, and Papa comes home.
//
//   leo18_0         Tessa and Mama see the broken weathervane on the roof (a second camera)
//   leo_g18         the child draws the outline on a tin sheet by joining points, the scissors cut it
//   Scissors        the scissors that follow the cutting path and leave a trail
//   leo18_2         Papa has already eaten the cake; everybody laughs; back to the story frame
//   LeoController18 Papa's animation event

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "framework/Scenes.h"
#include "game/flow/SceneScript.h"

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
