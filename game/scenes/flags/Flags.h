#pragma once
// The flag scenes of story 2: the family unpacks a torn party flag, the child puts it together,
// and everybody goes out to the party.
//
//   gee_g11_s1   the family talks, Ririre opens the box and the flag shows; the next button moves on
//   gee_g11_s2   the flag puzzle: six pieces dragged onto their slots
//   gee_g11_s3   a short talk, then everybody leaves
//   FlagPiece    marks a draggable piece of the flag
//   Garland      a string of lights that blink in random colours
//   NextButton   the scene-switch button of a cut-scene: shown when the script is done, pulsing, with
//                the hand hint pointing at it a few seconds later (shared by the other cut-scenes)

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/flow/SceneScript.h"

namespace game {

// ---------------------------------------------------------------- the next button

// On the root of the "UI/NextButton" template. `button` is the framework's scene-switch button
// (GoToSceneButton, its target set by the scene), hidden until Show(); then it pulses, and after
// `hand_delay` seconds the hand hint presses on it again and again until the scene changes.
class NextButton : public eng::Component {
 public:
  eng::Handle<eng::GameObject> button;
  eng::Handle<eng::GameObject> hand;        // the hint: holds the two hands below, hidden at first
  eng::Handle<eng::GameObject> hand_open, hand_press;
  float hand_delay = 3;
  float pulse_scale = 1.15f;
  float pulse_time = 0.5f;

  void Show();
  bool shown() const { return shown_; }
  bool handShown() const { return hand && hand->activeSelf(); }

 protected:
  void awake() override;

 private:
  eng::Routine HandHint();
  bool shown_ = false;
  eng::tween::Tween pulse_;
};

// ---------------------------------------------------------------- unpacking

class gee_g11_s1 : public SceneScript<gee_g11_s1> {
 public:
  eng::Handle<eng::Animator> tessa, gee, dad, mom;
  eng::Handle<eng::GameObject> box, flag;
  eng::Handle<NextButton> next_button;

  void TessaSays();
  void RirireSays();
  void DadSays();
  void RirireSays2();
  void MomSays();
  void OpenBox();
  void ShowFlag();

 protected:
  void start() override;
};

// ---------------------------------------------------------------- the flag puzzle

// An empty marker: the pieces of the flag carry it (and the tag "pencil").
class FlagPiece : public eng::Component {};

class gee_g11_s2 : public SceneScript<gee_g11_s2> {
 public:
  enum Stages { DoNothing = 0, gather_flag = 1 };

  std::vector<eng::Handle<eng::GameObject>> flag_pieces;
  std::vector<eng::Vec3> flag_pieces_pos;
  eng::Handle<eng::SpriteRenderer> full_flag;
  eng::Vec3 start_pos{};
  eng::Vec3 pos{};
  int flag_pieces_count = 0;

  void StartGatherFlag();
  void Intro();
  void Intro2();
  void HintFlag();
  void Finish();
  void StartNextScene();
  void LoadNextScene();

  // A piece that lies in its slot: it stays there and can no longer be dragged.
  bool placed(const eng::GameObject* piece) const;

 protected:
  void start() override;
  void onEnable() override;

 private:
  void Shuffle();
  void OnDragStart(const eng::TouchEvent& e);
  void OnDrag(const eng::TouchEvent& e);
  void OnDragEnd(const eng::TouchEvent& e);
  eng::GameObject* draggable(const eng::TouchEvent& e) const;
  std::vector<eng::Handle<eng::GameObject>> placed_;
  eng::Handle<eng::GameObject> dragged_;
  bool finished_ = false;
  double talking_until_ = 0;  // the intro's line plays until then
};

// ---------------------------------------------------------------- leaving

class gee_g11_s3 : public SceneScript<gee_g11_s3> {
 public:
  eng::Handle<eng::GameObject> Tessa, Ririre, Hippo_mama, Hippo_papa;
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim, Hippo_mama_anim, Hippo_papa_anim;

  void PapaSays();
  void MamaSays();
  void RirireSays();
  void TessaSays();
  void KidsRun();
  void MamaWalks();
  void StartNextScene();
  void LoadNextScene();

 protected:
  void start() override;
};

// ---------------------------------------------------------------- the garland

class Garland : public eng::Component {
 public:
  std::vector<std::string> colors_sprites;
  eng::Handle<eng::GameObject> lights_holder;
  float color_change_time = 0.6f;
  std::vector<eng::Handle<eng::SpriteRenderer>> lights;

  void ChangeColors();

 protected:
  void start() override;
};

}  // namespace game
