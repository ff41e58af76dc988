#pragma once
// Tessa's party, the last three games of the first story:
//
//   hp_g3_s1      the doorbell rings, the child opens the door, five guests come in one by one, blow a
//                 party horn and take their places; then everybody runs to the party room
//   hp_g4_s1      Papa's magic hat: Papa thinks of a toy (MainTipCloud), each child guesses one
//                 (a TipCloud each), the child taps the guess that matches; seven right guesses
//   hp_g5_s1      the cake: Tessa breathes in, a tap while she does blows out a candle; five candles

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "framework/Scenes.h"
#include "game/flow/SceneScript.h"

namespace game {

// ---------------------------------------------------------------- meeting the guests

class hp_g3_s1 : public SceneScript<hp_g3_s1> {
 public:
  enum Stages { DoNothing = 0, Hippo_mama_say = 1, meet_the_guests = 2, all_friends_came = 3 };

  std::vector<eng::Handle<eng::GameObject>> guests_list;  // hidden at start; they enter last first
  std::vector<eng::Vec2> guests_target_pos_list;          // entry k is guest k's place
  eng::Handle<eng::GameObject> Tessa;
  eng::Handle<eng::Animator> Tessa_anim, door_anim;
  std::string dudka = "party_horn";  // the guests' party-horn state; its length times their pause
  std::vector<std::string> door_bell_sounds;
  std::vector<std::string> random_sounds{"hp-8", "hp-9", "hp-10", "hp-11"};
  std::vector<std::string> hello_sounds{"hp-12", "hp-13", "hp-14"};
  int guest_count = 5;
  bool isTessaCame = false, isWeMeetQuests = false, canWeOpenTheDoor = false;
  bool isMamaDone = false;  // Mama's first line is over (nobody talks over it)
  int i = 0;
  eng::Vec2 g{};  // where the guest now entering is going

  void MamaSays();
  void TessaCame();
  void StartMeeting();
  void MeetGuest();
  void TessaCallsToOpen();
  void DoorCanBeOpened();
  void GuestWalksIn();
  void GuestBlowsHorn();
  void GoToPlace();
  void TessaGreets();
  void CloseTheDoor();
  void NextGuest();
  void AllFriendsCame();
  void EverybodyRuns();
  void StartNextScene();

 protected:
  void start() override;
  void OnTap(const eng::TouchEvent& e) override;

 private:
  // The party horn in the guest's hand (a child named "horn"), shown while it blows.
  static void ShowHorn(eng::GameObject* guest, bool on);
};

// ---------------------------------------------------------------- the magic hat

// A guessing child's thought cloud; taps on it (tag "pencil") are the child's guesses.
class TipCloud : public eng::Component {
 public:
  eng::Handle<eng::SpriteRenderer> tip_icon;  // shows the guessed toy
  int current_answer_id = 0;

  void StartShowTip(int icon);
  void StartHideTip();

 protected:
  void awake() override;
};

// Papa's thought cloud: one icon object per toy.
class MainTipCloud : public eng::Component {
 public:
  std::vector<eng::Handle<eng::GameObject>> tip_icons;
  int current_answer_id = 0;  // kept for the scene files; the cloud shows what it is told

  void StartShowTip(int icon);
  void HideTip(int icon);

 protected:
  void awake() override;
};

class hp_g4_s1 : public SceneScript<hp_g4_s1> {
 public:
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim, Hippo_mama_anim, Hippo_papa_anim;
  std::vector<eng::Handle<TipCloud>> tips;
  eng::Handle<MainTipCloud> main_tip_cloud;
  std::vector<eng::SpriteRef> tip_sprites;  // the toys, index = icon number
  std::vector<int> answers;                 // toys not guessed right yet
  std::vector<int> kids_answers;            // icons not handed to a cloud in this round
  int right_answer_id = 0, current_icon_id = 0;
  int tricks_count = 0;
  bool weCanTouchTheTips = false, wrightAnsver = false;
  eng::Handle<eng::GameObject> item_in_hat;
  std::vector<eng::Handle<eng::Animator>> guests;
  std::vector<std::string> random_sounds{"dh-7", "dh-10", "dh-11"};
  // The hat itself: on Papa's head at first, then on the little table in front of him.
  eng::Handle<eng::GameObject> hat, hat_on_table;

  int guesses = 0;  // taps accepted as guesses, right or wrong

  void PapaTakesOffHat();
  void StartTrick();
  void PapaPatter();
  void PapaDigs();
  void ShowKidsTips();
  void ToyShows();
  void ItemAppears();
  void AfterTrick();
  void PapaAnswers();
  void GuestsReact();
  void GuestsSitBack();
  void NextTrick();
  void StartNextScene();

 protected:
  void start() override;
  void OnTap(const eng::TouchEvent& e) override;

 private:
  void Guess(TipCloud& tapped);
  void EachGuest(const char* trigger_name);
};

// ---------------------------------------------------------------- the candles

class hp_g5_s1 : public SceneScript<hp_g5_s1> {
 public:
  eng::Handle<eng::GameObject> Tessa, Ririre, Hippo_mama, Hippo_papa;
  eng::Handle<eng::Animator> Tessa_anim, Ririre_anim, Hippo_mama_anim, Hippo_papa_anim;
  std::vector<eng::Handle<eng::Animator>> guests_anims;
  bool isBlowing = false;
  int blow_count = 0;
  int candles_count = 0;
  bool is_everyone_laughs = false;
  // Tessa's states whose clip lengths time the steps: breathing in, holding the breath, falling,
  // blowing, laughing.
  std::string vozdux_1 = "Vozdux_1", vozdux_4 = "Vozdux_4", vozdux_5 = "Vozdux_5", vozdux_6 = "laugh";
  float vozdux_2 = 1.0f;  // how long she holds a breath before the next one (seconds)
  std::vector<eng::Handle<eng::GameObject>> candles;  // each with a flame particle system
  eng::Handle<eng::GameObject> cake;
  eng::Handle<eng::ParticleSystem> blow;
  eng::Handle<eng::GameObject> camera;
  std::vector<std::string> kids_laugh_sounds{"mh-29", "mh-30", "mh-31"};
  eng::Vec3 cake_on_table{};  // where the cake is put down once Mama stands at the table

  int falls = 0;  // times Tessa fell over

  void MamaBringsCake();
  void MamaSays1();
  void MamaSays2();
  void TessaSays1();
  void ZoomIn();
  void TessaSays2();
  void StarBlow();
  void TessaBlow();
  void TessaFalls();
  void TessaSitTalks();
  void PapaTalks();
  void EverybodyLaughs();
  void GuestsLaugh();
  void Ending();
  void StartNextScene();

 protected:
  void start() override;
  void OnTap(const eng::TouchEvent& e) override;

 private:
  float length(const std::string& state) const;
  eng::tween::Tween pulse_;
};

}  // namespace game
