#pragma once
// mj_g9_s1: the party room is decorated, the last scene of the first story. Papa blows up five
// balloons, each with three puffs that wait for the child's tap; Tessa takes each finished balloon
// and the child drags it from her hand to a free spot on the wall. Then the child pulls three cords
// and three garlands of lights come on; Mama, Grandma and Grandpa walk in, Mama makes a joke,
// everybody laughs, loose balloons fall from the ceiling, and the story closes in the frame scene.
//
//   mj_g9_s1            the scene script: opening, camera, garlands, the closing sequence
//   BowTheBalloon       on Papa: answers his balloon clip's events, the taps that make him puff and
//                       the drag of each balloon from Tessa's hand to the wall
//   HandBalloon         the balloon Tessa holds: rides on her hand, upright, and shows only while
//                       her pose holds it up
//   BalloonsController  spawns waves of loose balloons (usable in any scene)
//   Balloon             one loose balloon: dragged about, or popped by a tap

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/flow/SceneScript.h"

namespace game {

class BowTheBalloon;

// One of the clips, drawn uniformly (repeats allowed); "" for none.
inline const std::string& PickClip(const std::vector<std::string>& clips) {
  static const std::string none;
  if (clips.empty()) return none;
  return clips[static_cast<std::size_t>(eng::Random::range(0, static_cast<int>(clips.size())))];
}

class mj_g9_s1 : public SceneScript<mj_g9_s1> {
 public:
  // Where the scene is (for the scripted child and tests): set as each phase begins.
  enum Stages { opening = 0, balloons = 1, garlands_phase = 2, closing = 3 };

  eng::Handle<eng::GameObject> Tessa, Ririre, Hippo_mama, Hippo_grandpa, Hippo_grandma;
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim, Hippo_mama_anim, Hippo_papa_anim, Hippo_grandpa_anim,
      Hippo_grandma_anim;
  eng::Handle<eng::Camera> _camera;
  eng::Handle<BowTheBalloon> bow_the_balloon_script;
  bool we_can_turn_on_garlands = false;
  std::vector<eng::Handle<eng::GameObject>> garlands;  // lit garlands, hidden at start
  int garlands_count = 0;
  std::vector<std::string> laugh_sounds{"mh-29", "mh-30", "mh-31"};
  std::vector<std::string> random_sounds_2{"dh-30", "dh-31", "dh-32"};  // Papa's praise
  std::string cord_sound = "Button - Click";                             // a cord is pulled

  void CameraZoomIn();
  void CameraZoomOut();
  void StartTurnOnGarland();

  void TessaSay_1();
  void TessaExit();
  void BlowTheBalloon();
  void TurnOnTheBacklightGarlands();
  void Help_Garlands();
  void Hippo_papa_idle();
  void HippoPapaSay_1();
  void HippoPapaIdle();
  void MamaEnter();
  void MamaSay();
  void EveryoneLaughs();
  void StartNextScene();
  void LoadNextScene();

  void OnTap(const eng::TouchEvent& e) override;

 protected:
  void start() override;

 private:
  void StartGarlandHint();
  void StopGarlandHint();
  void Walk(const eng::Handle<eng::GameObject>& who, const eng::Handle<eng::Animator>& anim, float x, float seconds);
  void Laugh(const eng::Handle<eng::Animator>& anim);
};

class BowTheBalloon : public eng::Component {
 public:
  eng::Handle<eng::Animator> Tessa_anim, Hippo_papa_anim;
  int pause_count = 0;
  int current_balloon_id = 0;  // balloons finished so far (0 … 5)
  bool we_can_blow = false;
  bool we_can_place_the_balloon = false;
  std::vector<eng::Color> balloons_color;                          // balloon 0 … 4
  std::vector<eng::Handle<eng::SpriteRenderer>> balloons_in_animation;  // tinted per balloon
  eng::Handle<eng::GameObject> ballon_in_Tessa_hand, ballon_in_Tessa_hand_2;
  eng::Handle<eng::GameObject> ballon_than_we_drag;
  std::string ballon_instance = "Balloons/Balloon";  // the placeable balloon (a template)
  int blow_hints = 0;                               // blow hints spoken so far

  static constexpr int kBalloons = 5;

  void BlowTheBalloon();
  // Animation events of Papa's balloon clip.
  void PauseAnimator();
  void Blow();
  void TesaBeretSharik();
  void LeoSay_1();

  void Help_Blow();
  void TessaIdle();
  void SetWeCanBlow();
  void PlayAnimator();
  void LeoSay_2();
  void CameraZoomOut();
  void Tessa_Say_3();
  void TessaIdleSharik();

 protected:
  void onEnable() override;

 private:
  void StartBlowHint();
  void StopBlowHint();
  void ShowHandBalloon(bool shown);
  void DragStart(const eng::TouchEvent& e);
  void DragEnd(const eng::TouchEvent& e);
  eng::Color ColorOf(int balloon) const;
};

class HandBalloon : public eng::Component {
 public:
  eng::Handle<eng::Animator> holder;     // whose pose holds the balloon up
  eng::Handle<eng::GameObject> hand;     // the part it rides on
  eng::Vec2 offset{};                    // in the hand's space
  eng::Handle<eng::GameObject> held;     // shown while the pose holds it up
  std::vector<std::string> states{"idle_hold_up", "talk_hold_up"};
  std::string taking_state = "take_balloon";
  float taken_at = 0.45f;  // normalized time of the taking state from which the balloon is in the hand

 protected:
  // Moves onto the hand when the scene starts (not while the scene's objects are waking).
  void start() override;
  void lateUpdate() override;
};

class BalloonsController : public eng::Component {
 public:
  static inline eng::Handle<BalloonsController> instance;

  std::string balloon_template = "Balloons/LooseBalloon";
  int balloons_count = 10;
  std::vector<eng::SpriteRef> balloon_sprites;
  std::vector<eng::Handle<eng::GameObject>> balloons;
  eng::Handle<eng::GameObject> balloon_instance;  // the last spawned
  bool spawn_on_start = false;

  void SpawnBalloons(bool spawn_from_ceiling);
  void DestoroyBalloon(eng::GameObject* balloon);
  // The gravity scale of a new balloon: never 0 (it would hang in the air for ever).
  static float DrawGravityScale();

 protected:
  void awake() override { instance = this; }
  void start() override;
  void onDestroy() override {
    if (instance.get() == this) instance = nullptr;
  }

 private:
  void SpawnOne(eng::Vec3 position);
};

class Balloon : public eng::Component {
 public:
  std::string balloon_pop_particle = "Balloons/BalloonPop";
  eng::Handle<eng::Rigidbody2D> balloon_rgd;
  bool isDrag = false;
  bool popping = false;  // the pop has begun: later taps do nothing
  std::vector<std::string> balloon_pop_sounds{"balloon_pop_1", "balloon_pop_2"};
  std::vector<std::string> balloon_stretch_sound{"balloon_stretch_1", "balloon_stretch_2"};
  float pop_time = 0.2f;

 protected:
  void start() override;
  void onEnable() override;

 private:
  void Pop();
};

}  // namespace game
