#pragma once
// The wake-up scenes: the children wake the grown-ups by jumping on their bed.
//
//   hp_g1_s1, gee_g10_s3   the parents' bedroom: walk in, jump onto the bed, bounce until the meter is
//                          full, the parents wake up and talk (twins; the second one is story 2's)
//   gee_g10_s1             Ririre wakes up in his boat bed and walks off (a cut-scene)
//   gee_g10_s2             Ririre runs into Tessa's room and bounces on her bed until she wakes
//   mj_g8_s2               Papa brings breakfast, the children jump onto the bed, Ririre gives the card
//   BedSlider              the fill meter shown while bouncing (also the car repair's pressure bar)
//   gee_jump_on_bed, GetTray, PutTrayOnBed, GivesPostcard   animation-event receivers

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Controls.h"
#include "framework/Scenes.h"
#include "game/flow/SceneScript.h"

namespace game {

// ---------------------------------------------------------------- the meter

// Sits on an always-active holder; `bed_slider` is the meter itself (a slider 0..100), which the
// scene scripts show when bouncing starts and which hides itself once full.
class BedSlider : public eng::Component {
 public:
  eng::Handle<eng::ui::Slider> bed_slider;
  float value = 0;  // what has been added so far (the slider shows it, filling briefly)

  void AddValue(float v);
  void Show();
  bool shown() const;

  // Other scenes that use the meter (the car repair dialog) register what a full meter calls; each
  // receiver checks its own scene's instance. Returns true so it can initialise a static.
  static bool addFullReceiver(std::function<void()> receiver);

 protected:
  void start() override;

 private:
  void NotifyFull();
};

// ---------------------------------------------------------------- the parents' bedroom twins

struct BedroomTwin {
  bool papa_sleeps;            // "sleep" on Papa too when the scene wakes
  const char* first_line;      // Tessa's first line
  const char* hint_line;       // the repeated hint
  bool reset_exit_first;       // each pending "exit" is reset before it is fired on release
  float meter_step;            // added per bounce
  const char* tessa_line;      // Tessa's line in the parents' conversation
  Zell::Scenes next;
  const char* progress_1;
  const char* progress_2;
};

template <class T>
class ParentsBedroom : public SceneScript<T> {
 public:
  enum Stages {
    DoNothing = 0,
    kids_come_in = 1,
    tessa_say_1 = 2,
    children_jump_to_bed = 3,
    children_jumping = 4,
    parents_awaken = 5,
    stage_5 = 6,
    stage_6 = 7
  };

  eng::Handle<eng::GameObject> Tessa, Ririre, Hippo_mama, Hippo_papa, blanket;
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim, Hippo_mama_anim, Hippo_papa_anim, bed_anim;
  eng::Handle<BedSlider> bed_slider;
  eng::Handle<eng::GameObject> bed_hand;  // the hand that presses on the bed while the hint sounds
  bool isJumping = false;
  std::vector<std::string> bed_creaking_sounds;

  int accepted_bounces = 0;  // bounces that added to the meter (for the scripted child and tests)

  void KidsComeIn();
  void TessaSay1();
  void StartChildrenJumpingStage();
  void ReleaseJump();
  void ParentsAwaken();
  void MoveBlanket();
  void Talk1();
  void Talk2();
  void Talk3();
  void Talk4();
  void Talk5();
  void Talk6();
  void StartNextScene();
  void LoadNextScene();

 protected:
  void awake() override;
  void start() override;
  void OnTap(const eng::TouchEvent& e) override;
  void OnHint() override;

 private:
  static const BedroomTwin& twin() { return T::kTwin; }
  void JumpToBed();
  void JumpOnBed();
};

class hp_g1_s1 : public ParentsBedroom<hp_g1_s1> {
 public:
  static const BedroomTwin kTwin;
};

class gee_g10_s3 : public ParentsBedroom<gee_g10_s3> {
 public:
  static const BedroomTwin kTwin;
};

// ---------------------------------------------------------------- Ririre wakes up

// On Ririre's own object, which it moves; his wake-up clip calls the five operations.
class gee_g10_s1 : public SceneScript<gee_g10_s1> {
 public:
  eng::Handle<eng::Animator> Ririre_anim;
  eng::Handle<eng::GameObject> bed_1, bed_2, blanket_on_gee_anim, blanket, cocked_hat, cocked_hat_2;
  bool we_can_exit = false, we_can_exit_2 = false;

  void ChangeSortingLayer();
  void ChangeGeePos();
  void SwitchONHat();
  void Test();
  void StartMove();

  void Sleep2();
  void Say2();
  void SetTrue();
  void LoadNextScene();

 protected:
  void start() override;
};

// ---------------------------------------------------------------- Tessa's room

class gee_g10_s2 : public SceneScript<gee_g10_s2> {
 public:
  enum Stages { DoNothing = 0, jump_on_bed = 1, tessa_awaken = 2 };

  eng::Handle<eng::GameObject> Tessa, Ririre;
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim;
  eng::Handle<BedSlider> bed_slider;
  bool isJumping = false;
  eng::Handle<eng::GameObject> bed, blanket, blanket_2, blanket_on_tessa, ten;
  std::vector<std::string> bed_creaking_sounds;  // one under each bounce, in turn

  int accepted_bounces = 0;  // releases that added to the meter
  int sleep_talks = 0;       // how often Tessa talked in her sleep

  void RunIn();
  void GeeJumpToBed();
  void StartBouncing();
  void ReleaseJump();
  void TessaSleep();
  void TessaAwaken();
  void GeeJumpFromBed();
  void TessaSitTalk();
  void TessaJumpsOff();
  void ChangeBed();
  void RunOut();
  void StartNextScene();
  void LoadNextScene();

 protected:
  void start() override;
  void OnTap(const eng::TouchEvent& e) override;
};

// Ririre's bed-jump animation events in Tessa's room.
class gee_jump_on_bed : public eng::Component {
 public:
  void Jump();
  void ReleaseJump();
};

// ---------------------------------------------------------------- breakfast in bed

class mj_g8_s2 : public SceneScript<mj_g8_s2> {
 public:
  enum Stages {
    DoNothing = 0,
    HippoPapaInTheRoom = 1,
    HippoPapaGoToBed = 2,
    children_jump_to_bed = 3,
    children_jumping = 4,
    parents_awaken = 5,
    stage_5 = 6,
    stage_6 = 7
  };

  eng::Handle<eng::GameObject> Tessa, Ririre, Hippo_mama, Hippo_papa, blanket, ruka, raznos;
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim, Hippo_mama_anim, Hippo_papa_anim, bed_anim;

  void PapaComesIn();
  void PapaTalks();
  void PapaGoesToBed();
  void PapaPutsTray();
  void PapaWalksBack();
  void KidsRunIn();
  void TessaLands();
  void MoveBlanket();
  void RirireGoesToMama();
  void GivePostcard();
  void TessaSays();
  void AllTalk();
  void MamaTalks();
  void AllLaugh();
  void StartNextScene();
  void LoadNextScene();

 protected:
  void awake() override;
  void start() override;
};

// ---------------------------------------------------------------- tray and card receivers

class GetTray : public eng::Component {
 public:
  eng::Handle<eng::GameObject> tray, hand;
  void Test();
};

class PutTrayOnBed : public eng::Component {
 public:
  eng::Handle<eng::GameObject> tray_1, tray_2;
  void Test();
};

class GivesPostcard : public eng::Component {
 public:
  eng::Handle<eng::GameObject> postcard_1, postcard_2;
  void Test();
};

}  // namespace game
