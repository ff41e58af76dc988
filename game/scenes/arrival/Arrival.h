#pragma once
// The closing scene of story 2: the party in the raccoons' garden. One scene object carries two
// scripts that run one after the other:
//
//   gee_g12_s4   the arrival: the parrot greets, Ririre runs to the crowd, the hosts welcome everybody,
//                then it hands over to the candles on the same object
//   gee_g12_s5   the candles: Tessa breathes in again and again; a tap while she breathes in blows out
//                the next candle; three breaths without a tap and she sits down out of breath. After the
//                third candle the raccoon father presses a button, the sea monster rises and shakes the
//                garden, and the story closes in the frame scene
//   ParrotScript the parrot's animation event: its squawk

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "game/flow/SceneScript.h"

namespace game {

class gee_g12_s4 : public SceneScript<gee_g12_s4> {
 public:
  eng::Handle<eng::Animator> parrot_anim, papa_anim, mama_anim, tesa_anim, gee_anim, mama_enot_anim, papa_enot_anim;
  eng::Handle<eng::GameObject> gee, mama, papa, tesa;
  std::vector<eng::Handle<eng::Animator>> crowd;

  void ParrotAttack();
  void RirireRuns();
  void RirireArrives();
  void HostsWelcome();
  void RaccoonMamaSays();
  void StartCandles();

 protected:
  void start() override;
};

class gee_g12_s5 : public SceneScript<gee_g12_s5> {
 public:
  eng::Handle<eng::GameObject> Tessa, Ririre, Hippo_mama, Hippo_papa;
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim, Hippo_mama_anim, Hippo_papa_anim;
  eng::Handle<eng::Animator> Papa_enot, kraken;
  std::vector<eng::Handle<eng::Animator>> guests_anims;

  bool isBlowing = false;
  int blow_count = 0;
  int candles_count = 0;
  bool is_everyone_laughs = false;

  // Tessa's breathing clips, by name on her controller, used for their lengths.
  std::string vozdux_1 = "breathe_in", vozdux_2 = "breathe_in", vozdux_4 = "fall_over", vozdux_5 = "blow_out",
              vozdux_6 = "laugh";
  std::vector<eng::Handle<eng::GameObject>> candles;
  eng::Handle<eng::GameObject> cake;
  std::vector<std::string> kids_laugh_sounds = {"mh-29", "mh-30", "mh-31"};
  float cameraShakeTime = 1.6f, cameraShakeForce = 0.12f;
  eng::Handle<eng::ParticleSystem> blow;

  void Start_minigame() { TessaSay_1(); }
  void TessaSay_1();
  void TessaSay_2();
  void StarBlow();
  void TessaBlow();
  void BlowOnCake();
  void KidsLaughs();
  void EveryoneLaughs();
  void EveryoneStopLaughs();
  void OutOfBreath();
  void OutOfBreath2();
  void OutOfBreath3();
  void Ending();
  void Ending2();
  void Ending3();
  void Shake();
  void LoadNextScene();

  // How much of the shake's strength is left after `elapsed` of `duration` seconds: all of it for the
  // first three quarters, then falling linearly to none at the end.
  static float ShakeDamping(float elapsed, float duration);

  bool gameActive() const { return game_active_; }
  bool shaking() const { return shaking_; }

 protected:
  void onEnable() override;

 private:
  float clip(const std::string& name) const;
  void OnTouch(const eng::TouchEvent& e);
  eng::Routine ShakeRoutine(float duration, float magnitude);
  void AfterShake(eng::Vec3 remembered);
  bool game_active_ = false, shaking_ = false;
};

// On the parrot: its greeting clip calls Parrot_say.
class ParrotScript : public eng::Component {
 public:
  void Parrot_say();
};

}  // namespace game
