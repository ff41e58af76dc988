#pragma once
// The circus: one scene with one root object per location and one controller per location.
//
//   Game1  the warm-up: Grandpa brings a box of costume pieces, the child dresses the performers
//   Game2  the hub: four performers, each opens its game
//   Game3 … Game6  the strongman, the juggler, the photo game, the clown
//
// Only the current location (C_Menu::m_typeLocation) is shown, and only its controller reacts to
// the pointer: a press is resolved by a 3D ray from the location's camera (at most 100 units) and
// the tag of the box collider it hits ("buttons", "buttonPers", "item", "foto").

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

// The namespace is spelt with a Cyrillic first letter (U+0421 "С"), as scene data and logs name it;
// code elsewhere uses the ASCII alias `circus` declared below.
namespace Сircus {

// ---------------------------------------------------------------- shared enumerations (scene data stores the numbers)

// Each enumeration is a struct holding plain integer constants, so `me_ButtonType::Back` reads as in
// scene data and converts to the integer stored there.
struct C_Enums {
  struct me_ButtonType {
    enum : int {
      Lang = 0,
      SoundOn = 1,
      SoundOff = 2,
      Back = 3,
      Like = 4,
      MoreGame = 5,
      Play = 6,
      MainMenu = 7,
      Exit = 9,  // 8 is reserved
      Game1 = 10,
      Game2 = 11,
      Game3 = 12,
      Game4 = 13,
      Game5 = 14,
      Game6 = 15,
      Zell = 16
    };
  };
  struct me_typeLocation {
    enum : int { Menu = 0, GameLogo = 1, Game1 = 2, Game2 = 3, Game3 = 4, Game4 = 5, Game5 = 6, Game6 = 7, Lang = 8 };
  };
  struct me_itemType {
    enum : int { Pers1 = 0, Pers2 = 1, Item = 2 };
  };
  struct me_itemClown {
    enum : int { Dino = 0, Gudok = 1, Box = 2, Dram = 3, Bear = 4 };
  };
  struct me_itemJungler {
    enum : int { Ball = 0, Item = 1 };
  };
};
using me_ButtonType = C_Enums::me_ButtonType;
using me_typeLocation = C_Enums::me_typeLocation;

// The name of a location in logs and the trace ("Game1", "Game5").
const char* LocationName(int location);

// The object hit by this frame's press, through `camera`, when it carries `tag`; nullptr otherwise
// (no press this frame, no camera, nothing hit within 100 units, or another tag).
eng::GameObject* PressedWithTag(const eng::Camera* camera, std::string_view tag);
// The object hit by this frame's press through `camera` (any tag), nullptr without one.
eng::GameObject* PressedObject(const eng::Camera* camera);
// The pointer's world point through `camera` on the plane z = 0.
eng::Vec3 PointerWorld(const eng::Camera* camera);

// ---------------------------------------------------------------- small components

// A tappable performer or button: its type and the scale it springs back to after a press.
class C_Buttons : public eng::Component {
 public:
  int m_ButtonType = me_ButtonType::Back;
  eng::Vec3 m_startScale{1, 1, 1};

  // Shrinks a little for 0.13 s (the press effect) and returns the button's type.
  int f_Click();

 protected:
  void awake() override;
};

// A performer: where it waits before entering, where it stands, its animator, its dressed look.
class C_Pers : public eng::Component {
 public:
  eng::Handle<eng::GameObject> m_startPos;  // editor: where it waits before it runs in
  eng::Vec3 m_endPos{};                     // its place (world position when it wakes)
  eng::Handle<eng::Animator> m_anim;
  eng::Handle<eng::GameObject> m_dressPers;  // editor: its dressed look in the photo game

  // Sets one of the performer's animation flags ("run", "joy", "wrong"). A flag of the controller is
  // set as it is; a name the controller has only as a trigger fires it when switched on and fires
  // "exit" when a looping state is switched off, so the shared character controller serves too.
  void f_SetFlag(const std::string& flag, bool on);

 protected:
  void awake() override;
};

// A costume piece that belongs on one performer.
class C_Item : public eng::Component {
 public:
  eng::Vec3 m_startPos{}, m_startLocalPos{}, m_startScale{1, 1, 1};
  int m_startSortL = 0;
  eng::Handle<eng::GameObject> m_startParent;
  eng::Vec3 m_boxPos{};
  bool m_isSet = false;
  bool noResize = false;
  int _sortingOrder = 20;
  eng::Handle<C_Pers> mc_pers;
  // Editor: a part of the performer (path below the performer's object, "rig/body/head") that the
  // piece hangs from, so that it moves with the figure; empty: the piece's own parent.
  std::string m_attach;

  static constexpr float kSnapDistance = 0.6f;
  static constexpr float kBackSpeed = 4.0f;  // units per second on the way back to the box

  void f_OnStart();
  void f_Init(eng::GameObject* point);
  // The child let go of the piece: true when it snapped onto its performer.
  bool f_SetOnPers();
  void f_InitDress();
  void StopAnim();
  // The child took hold of the piece: it stops flying back to the box.
  void f_Grab();
  bool f_IsFlyingBack() const;
  void f_SetSortingOrder(int order);

 protected:
  void awake() override;

 private:
  eng::Routine BackItem();
};

// A costume piece that is only worn (the performers' dressed looks in the hub and the photo game):
// it hangs from a part of the figure (a path below its parent, "rig/body/head") so that it moves with it.
class C_Wear : public eng::Component {
 public:
  std::string m_attach;

 protected:
  void start() override;
};

// The circus canvas: every location renders it with its own camera.
class CanvasCameraControl : public eng::Component {
 public:
  static inline eng::Handle<CanvasCameraControl> Instance;
  eng::Handle<eng::ui::Canvas> _canvas;

  void SetCamera(eng::Camera* cam);

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;
};

// The circus language and sound holder: entry points for scene buttons.
class C_Sound : public eng::Component {
 public:
  static inline eng::Handle<C_Sound> instance;
  eng::Handle<eng::AudioSource> mh_audioAction, mh_audioAction2, mh_audioAction3;
  bool m_soundOn = true;
  std::vector<std::string> ml_audioPull;

  void f_ChangeLang(int lang);
  void f_ChangeSound();
  void f_StopSound();
  void f_PlayAction(int i);
  void f_PlayAction2(int i);
  void f_PlayAction3(int i);
  void f_EntranceGame(int i);

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  eng::Routine PullSequence();
};

// ---------------------------------------------------------------- the location manager

class C_Menu : public eng::Component {
 public:
  static inline eng::Handle<C_Menu> instance;
  static inline int m_typeLocation = me_typeLocation::Menu;

  eng::Handle<eng::GameObject> mh_Game, mh_Game1, mh_Game2, mh_Game3, mh_Game4, mh_Game5, mh_Game6;
  // Editor: the back button of the circus canvas, shown in games 3 to 6 (the warm-up and the hub
  // have the back button of the ring, tagged "buttons").
  eng::Handle<eng::GameObject> mh_BackButton;

  static constexpr float kBackDelay = 0.5f;

  void f_Click(int idButtonType);
  void NEXT();
  void f_zadergka();

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  void OpenHub();
  void OpenGame(int game);  // 3 … 6
  void SetLocation(int location);
  eng::GameObject* root(int game) const;
};

// ---------------------------------------------------------------- the hub

class C_Game2 : public eng::Component {
 public:
  static inline eng::Handle<C_Game2> instance;
  eng::Handle<eng::Camera> m_MainCamera;
  eng::Ray m_ray{};
  eng::Handle<eng::GameObject> m_raycast;

  void f_Init();

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;
};

// ---------------------------------------------------------------- the warm-up

class C_Game1 : public eng::Component {
 public:
  static inline eng::Handle<C_Game1> instance;

  eng::Handle<eng::GameObject> mh_grand;
  eng::Handle<eng::Animator> m_animGrand;
  eng::Handle<eng::GameObject> m_left, m_center;
  std::vector<eng::Handle<C_Pers>> ml_pers;
  std::vector<eng::Handle<C_Item>> ml_items;
  eng::Handle<eng::GameObject> m_poinItem;
  std::vector<eng::Handle<eng::GameObject>> ml_itemInBox;
  eng::Handle<eng::GameObject> mp_oblako;
  eng::Handle<eng::GameObject> m_oblakoHint, m_itemHint;
  eng::Handle<eng::Camera> m_MainCamera;
  eng::Handle<eng::Animator> m_cameraAnim;
  eng::Handle<C_Item> m_item;
  bool m_isAnim = false;
  bool _nextScene = false;
  int lastIndex = 0;

  static constexpr float kWalkSpeed = 0.5f;  // Grandpa and the performers, units per second

  void f_Init();
  // The piece the cloud shows now (nullptr before the first cloud), and how many clouds have come.
  C_Item* f_HintedItem() const { return hinted_.get(); }
  int f_CloudCount() const { return clouds_; }

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  eng::Routine walk_box();
  eng::Routine run_pers(eng::Handle<C_Pers> pers);
  eng::Routine ShowHint();
  eng::Routine NextScene();
  void DestroyCloud();
  void OnRelease();
  eng::GameObject* BoxPointFor(std::size_t index) const;
  eng::Handle<C_Item> hinted_;
  int clouds_ = 0;
};

// ---------------------------------------------------------------- the photo game

class C_Game5 : public eng::Component {
 public:
  static inline eng::Handle<C_Game5> instance;

  eng::Handle<eng::Camera> m_MainCamera, m_MainCamera2;
  eng::Handle<eng::Animator> m_cameraAnim2;  // the animator on m_MainCamera2 ("zoom_foto")
  eng::Handle<eng::GameObject> mh_StartScene, mh_DressScene;
  std::vector<eng::Handle<eng::GameObject>> ml_pers;
  std::vector<eng::Handle<C_Item>> ml_item;
  eng::Handle<eng::GameObject> m_item;
  eng::Handle<eng::GameObject> mh_ramka;
  bool m_cameraMove = false;
  bool firstPlay = true;
  std::vector<std::string> _playingSounds;
  bool _win = false;
  int pictures = 0;  // pictures taken since the scene loaded

  void f_Init();
  void StopSounds();

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  eng::Routine f_MakeFoto();
};

// ---------------------------------------------------------------- the trick games: strongman and clown

// Sets a flag on every animator of the list (the audience's "bravo").
void SetFlagOnAll(const std::vector<eng::Handle<eng::Animator>>& animators, const std::string& flag, bool on);
// Shows or hides the object, when there is one.
void SetActive(const eng::Handle<eng::GameObject>& object, bool on);
// Stops each of the clips that is playing (a game's `_playingSounds` when it is left).
void StopPlaying(const std::vector<std::string>& clips);

class C_Game3;

// A prop of the strongman: a weight (`Item`) or a performer he lifts (`Pers1`, `Pers2`).
class C_ItemStrongMan : public eng::Component {
 public:
  int m_itemType = C_Enums::me_itemType::Item;
  eng::Handle<eng::GameObject> m_liftObj;  // editor: the prop as the strongman holds it
  bool CanPlaySounds = true;
  eng::Vec3 m_startPos{};

  // Entering the game: shown, its held copy hidden, the strongman's lifting flags off.
  void Init();
  // The child tapped it: the strongman lifts it.
  void f_Lifting();

 protected:
  void awake() override;

 private:
  void f_StopLift();
  void f_StopLift2();
  void f_PlayGood();
};

class C_Game3 : public eng::Component {
 public:
  static inline eng::Handle<C_Game3> instance;

  eng::Handle<C_Pers> mc_dog;
  eng::Handle<eng::Camera> m_MainCamera;
  bool m_lifting = true;
  bool m_isStart = false;
  std::vector<eng::Handle<eng::Animator>> ml_animArena;
  std::vector<eng::Handle<C_ItemStrongMan>> ml_item;
  eng::Handle<eng::GameObject> mh_zayac;
  std::vector<std::string> _playingSounds;

  static constexpr float kEnableDelay = 1.0f;    // after the greeting, before the first lift
  static constexpr float kApplause = 3.0f;       // seconds of "bravo" after a weight
  static constexpr float kPraiseDelay = 1.0f;    // the praise line after a weight is lifted
  static constexpr float kStopLiftDelay = 0.1f;  // the lifting flags go off again

  void f_Init();
  void StopSounds();
  // The strongman's flag (see C_Pers::f_SetFlag); nothing without a strongman.
  void f_SetFlag(const std::string& flag, bool on);
  bool f_IsRunning() const;  // his current state is "dog_run"

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  void f_Start();
  bool logged_run_ = false;
};

// A prop of the clown; its own sound (`m_Audio`) plays while he plays with it.
class C_ItemClown : public eng::Component {
 public:
  int m_item = C_Enums::me_itemClown::Dino;
  eng::Handle<eng::GameObject> m_liftObj;  // editor: the prop in the clown's hands
  std::string m_Audio;                     // editor: the effect clip of this prop
  eng::Vec3 m_startPos{};

  static constexpr float kActDelay = 0.3f;  // after the sound, before the prop is back and taps count

  void f_Init();
  void f_Lifting();
  // The clown's flag for this prop: "Dino", "Gudok", "Box", "Dram" or "Bear".
  const char* f_Flag() const;

 protected:
  void awake() override;

 private:
  void f_StopLift();
  void f_Act();
};

class C_Game6 : public eng::Component {
 public:
  static inline eng::Handle<C_Game6> instance;

  eng::Handle<C_Pers> mc_pedro;
  eng::Handle<eng::Camera> m_MainCamera;
  bool m_isStart = false;
  eng::Handle<C_ItemClown> m_itemClown;
  std::vector<eng::Handle<C_ItemClown>> ml_itemClown;
  bool m_animPlay = false;
  std::vector<std::string> _playingSounds;

  void f_Init();
  void StopSounds();

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  void f_Start();
};

// Receives the trick animations' event: the animated copies go, the props and animals at rest show.
class C_AnimEvent : public eng::Component {
 public:
  eng::Handle<eng::GameObject> mh_bear, mh_dino, mh_box;
  eng::Handle<eng::GameObject> mh_bearOrig, mh_dinoOrig, mh_boxOrig, mh_kotOrig, mh_zayOrig;

  void f_Inactive();
};

// ---------------------------------------------------------------- the juggling game

class C_ItemJungler : public eng::Component {
 public:
  int m_typeItem = C_Enums::me_itemJungler::Item;
  bool m_isPull = false;
  eng::Handle<eng::GameObject> m_ball;      // editor: this ball in the juggler's hands (balls only)
  eng::Handle<eng::GameObject> m_ballFall;  // editor: this ball falling after a miss (may be absent)

  static constexpr float kSpeed = 3.7f;     // units per second
  static constexpr float kArrive = 0.5f;    // it has arrived within this distance of the target
  static constexpr float kTargetRise = 4.0f;

  void f_Init();
  // Placed at `from`, shown, and its flight towards the juggler (re)started.
  void f_Pull(eng::Vec3 from);
  // Tapped away: the flight stops, it hides.
  void f_Pop();
  void f_End();
  bool f_IsBall() const { return m_typeItem == C_Enums::me_itemJungler::Ball; }

 private:
  eng::Routine Pull();
};

class C_Game4 : public eng::Component {
 public:
  static inline eng::Handle<C_Game4> instance;

  eng::Handle<C_Pers> mc_slon;
  eng::Handle<eng::Camera> m_MainCamera;
  std::vector<eng::Handle<eng::GameObject>> ml_poins;
  std::vector<eng::Handle<C_ItemJungler>> ml_items;
  eng::Handle<C_ItemJungler> mc_blueBall, mc_greenBall, mc_redBall;
  std::vector<eng::Handle<eng::GameObject>> ml_balls;
  std::vector<eng::Handle<eng::GameObject>> ml_ballsJungl;
  std::vector<eng::Handle<eng::Animator>> ml_animArena;
  eng::Handle<eng::GameObject> mh_wrongAns;
  int m_NextBall = 1;
  bool m_isFirst = true;
  bool m_animStart = true;
  std::vector<std::string> _playingSounds;

  static constexpr float kRestartAfterMiss = 5.0f;
  static constexpr float kBackAfterWin = 5.0f;
  static constexpr float kLaunchMin = 2.0f, kLaunchMax = 3.0f;

  void f_Init();
  // Leaving: the recorded clips stop, and so do the launcher, the flights and the turn's delayed calls.
  void StopSounds();
  // A thing reached the juggler (called by its flight).
  void f_Arrived(C_ItemJungler& thing);
  // The ball of colour 1 (blue), 2 (green) or 3 (red).
  C_ItemJungler* f_BallOfColour(int colour) const;
  // The thing the launcher takes next: drawn uniformly from the list (a ball stands for the ball of
  // the next colour) among those not in flight; nullptr when every candidate is in flight.
  C_ItemJungler* f_ChooseThing() const;
  bool f_IsWon() const { return won_; }
  int f_Turns() const { return turns_; }

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  eng::Routine f_Restart(float delay);
  eng::Routine f_PullItem();
  void f_fall();
  void f_End();
  void StopClips();
  void StopTurn();
  bool won_ = false;
  int turns_ = 0;
};

}  // namespace Сircus

namespace circus = Сircus;
