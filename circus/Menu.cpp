// The circus location manager, the hub, the button press effect, the canvas camera and the sound holder.

#include "audio/AudioController.h"
#include "circus/Circus.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/physics/Physics3D.h"
#include "framework/SceneLoader.h"
#include "localization/Languages.h"

namespace Сircus {

using Zell::Audio::AudioController;
using Zell::Audio::StreamGroup;

namespace {
// Moves the child between the circus locations and holds the input helpers they share. C_Menu
// keeps the current location in one static value, m_typeLocation. To open a location it switches
// the root objects, sets the location and only then calls the controller's f_Init; the hub's
// f_Init and update do nothing while the location is not Game2. A press in the hub runs from
// C_Game2::update through C_Buttons::f_Click, which returns the button type, to C_Menu::f_Click,
// which opens the game. Back runs through f_zadergka to OpenHub or out of the scene.
constexpr float kRayLength = 100;
}

// ---------------------------------------------------------------- the location input pattern

const char* LocationName(int location) {
  // Names are looked up by the location's number, so a new location needs its entry at the same
  // index, and Lang has to stay the last one for the bounds check below to fit the table.
  static const char* const kNames[] = {"Menu", "GameLogo", "Game1", "Game2", "Game3", "Game4", "Game5", "Game6", "Lang"};
  return location >= 0 && location <= me_typeLocation::Lang ? kNames[location] : "?";
}

// Casts a ray from the camera through the pointer and gives the object it hits within kRayLength,
// or null when there is no camera, no press or no hit. The press is tested first, so without one
// no ray is cast.
eng::GameObject* PressedObject(const eng::Camera* camera) {
  if (!camera || !eng::Input::pointerPressed()) return nullptr;
  eng::Ray ray = camera->screenPointToRay(eng::Input::pointerPosition());
  auto hit = eng::Physics3D::raycast(ray, kRayLength);
  return hit ? hit->gameObject() : nullptr;
}

// The tag is compared only on the one object the raycast returned. If that object has another tag
// the result is null; nothing else along the ray is tried.
eng::GameObject* PressedWithTag(const eng::Camera* camera, std::string_view tag) {
  eng::GameObject* hit = PressedObject(camera);
  return hit && hit->compareTag(tag) ? hit : nullptr;
}

eng::Vec3 PointerWorld(const eng::Camera* camera) {
  if (!camera) return {};
  eng::Vec2 p = eng::Input::pointerPosition();
  // The third value is the depth from the camera to the plane z = 0: a camera at z = -10 gives 10.
  // This holds for a camera that looks straight along z.
  eng::Vec3 w = camera->screenToWorldPoint({p.x, p.y, -camera->transform().position().z});
  return {w.x, w.y, 0};
}

// ---------------------------------------------------------------- C_Buttons

void C_Buttons::awake() { m_startScale = transform().localScale(); }

// Shrinks the button for a moment and returns its type at once, so the caller can act without
// waiting for the effect to end.
int C_Buttons::f_Click() {
  eng::Vec3 s = transform().localScale();
  // A scale of 1 becomes 0.95 on x and y.
  transform().setLocalScale({s.x - 0.05f, s.y - 0.05f, 1});
  // The delayed call holds a handle instead of this, because the button may be destroyed before
  // the delay ends.
  eng::Handle<C_Buttons> self(this);
  invoke("Release", 0.13, [self] {
    // Putting back the saved scale, not adding 0.05, keeps quick presses from leaving the button
    // smaller: two of them go to 0.90, and either release returns to the start.
    if (self) self->transform().setLocalScale(self->m_startScale);
  });
  return m_ButtonType;
}

// ---------------------------------------------------------------- CanvasCameraControl

void CanvasCameraControl::awake() { Instance = this; }
void CanvasCameraControl::start() { _canvas = getComponent<eng::ui::Canvas>(); }
void CanvasCameraControl::onDestroy() {
  // Cleared only while it still points here, so an old object destroyed late does not wipe the
  // entry of a newer one.
  if (Instance.get() == this) Instance = nullptr;
}

void CanvasCameraControl::SetCamera(eng::Camera* cam) {
  // A controller's f_Init can call this before start has run, so the canvas is looked up here as
  // well.
  if (!_canvas) _canvas = getComponent<eng::ui::Canvas>();
  if (auto* c = _canvas.get()) c->setWorldCamera(cam);
}

// ---------------------------------------------------------------- C_Sound

void C_Sound::awake() { instance = this; }
void C_Sound::onDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void C_Sound::start() {
  using Zell::Localization::Languages;
  Languages::SetLanguage(Languages::GetLanguage(), true);
}

void C_Sound::f_ChangeLang(int lang) {
  Zell::Localization::Languages::SetLanguage(static_cast<Zell::Localization::Language>(lang), true);
}

void C_Sound::f_ChangeSound() {
  // The old state picks the action after the flag has flipped: sound that was on is paused, sound
  // that was off plays. Only mh_audioAction3 is touched.
  bool was_on = m_soundOn;
  m_soundOn = !m_soundOn;
  if (auto* a = mh_audioAction3.get()) {
    if (was_on) a->Pause();
    else a->Play();
  }
}

void C_Sound::f_StopSound() {
  // The sequence is stopped before the list and the three sources, so it cannot wake up later.
  // m_soundOn keeps its value: this is a stop, not a mute.
  stopSequence("pull");
  ml_audioPull.clear();
  for (auto* h : {&mh_audioAction, &mh_audioAction2, &mh_audioAction3})
    if (auto* a = h->get()) a->Stop();
}

void C_Sound::f_PlayAction(int) {
  if (!m_soundOn) return;
  stopSequence("pull");
  ml_audioPull.clear();
}

void C_Sound::f_PlayAction2(int) {}
void C_Sound::f_PlayAction3(int) {}

void C_Sound::f_EntranceGame(int) {
  if (!m_soundOn) return;
  // Stopping the old sequence first means a second entrance starts the two-second wait again
  // instead of adding another.
  stopSequence("pull");
  startSequence(PullSequence(), "pull");
}

eng::Routine C_Sound::PullSequence() {
  if (m_soundOn) co_await eng::wait::seconds(2);
  ml_audioPull.clear();
}

// ---------------------------------------------------------------- C_Menu

void C_Menu::awake() { instance = this; }
void C_Menu::onDestroy() {
  if (instance.get() == this) instance = nullptr;
}

// Accepts game numbers 1 to 6. Any other number, or a root that is not set, gives null, so callers
// test the result.
eng::GameObject* C_Menu::root(int game) const {
  switch (game) {
    case 1: return mh_Game1.get();
    case 2: return mh_Game2.get();
    case 3: return mh_Game3.get();
    case 4: return mh_Game4.get();
    case 5: return mh_Game5.get();
    case 6: return mh_Game6.get();
    default: return nullptr;
  }
}

void C_Menu::SetLocation(int location) {
  // The hub and the games compare this value in update, so this one assignment moves the input
  // from one controller to the next.
  m_typeLocation = location;
  // Games 3 to 6 leave through the canvas's back button; the warm-up and the hub have their own.
  if (auto* b = mh_BackButton.get()) b->setActive(location >= me_typeLocation::Game3 && location <= me_typeLocation::Game6);
  // Menu is not traced: start sets it only in passing, on the way to Game1.
  if (location != me_typeLocation::Menu) eng::trace::write("circus_location", {{"location", LocationName(location)}});
}

void C_Menu::start() {
  AudioController::PlayMusic("menu_music", 0.5f, true);
  if (auto* g = mh_Game.get()) g->setActive(false);
  for (int i = 1; i <= 6; ++i)
    if (auto* g = root(i)) g->setActive(false);
  SetLocation(me_typeLocation::Menu);
  if (auto* g = mh_Game.get()) g->setActive(true);
  if (auto* g = mh_Game1.get()) g->setActive(true);
  SetLocation(me_typeLocation::Game1);
  if (auto* g1 = C_Game1::instance.get()) g1->f_Init();
  else eng::log::error("C_Menu: the scene has no warm-up controller (C_Game1)");
}

void C_Menu::f_Click(int idButtonType) {
  AudioController::PlaySound("Loc2_mind_00", StreamGroup::FX, 1);
  switch (idButtonType) {
    case me_ButtonType::Back: {
      eng::Handle<C_Menu> self(this);
      // Only the press is handled now. f_zadergka reads the location when the delay ends, so it
      // acts on where the child is then.
      invoke("f_zadergka", kBackDelay, [self] {
        if (self) self->f_zadergka();
      });
      break;
    }
    case me_ButtonType::Game2: NEXT(); break;
    case me_ButtonType::Game3:
    case me_ButtonType::Game4:
    case me_ButtonType::Game5:
    // Turns the button type into a game number: Game5 is two past Game3, so 2 + 3 = 5. This needs
    // Game3 to Game6 to be consecutive in the enum, and OpenGame relies on the same for locations.
    case me_ButtonType::Game6: OpenGame(idButtonType - me_ButtonType::Game3 + 3); break;
    default: break;
  }
}

// Goes from the warm-up to the hub and touches only those two roots; OpenHub is the one that
// resets the others too.
void C_Menu::NEXT() {
  if (auto* g = mh_Game1.get()) g->setActive(false);
  if (auto* g = mh_Game2.get()) g->setActive(true);
  SetLocation(me_typeLocation::Game2);
  if (auto* hub = C_Game2::instance.get()) hub->f_Init();
}

void C_Menu::OpenGame(int game) {
  if (auto* g = mh_Game2.get()) g->setActive(false);
  if (auto* g = root(game)) g->setActive(true);
  SetLocation(me_typeLocation::Game3 + (game - 3));
  // Tells only whether a controller exists. Without one the location has still changed and the
  // root is still on, and the error below is the only sign.
  bool found = false;
  switch (game) {
    case 3:
      if (auto* g = C_Game3::instance.get()) found = true, g->f_Init();
      break;
    case 4:
      if (auto* g = C_Game4::instance.get()) found = true, g->f_Init();
      break;
    case 5:
      if (auto* g = C_Game5::instance.get()) found = true, g->f_Init();
      break;
    case 6:
      if (auto* g = C_Game6::instance.get()) found = true, g->f_Init();
      break;
    default: break;
  }
  if (!found) eng::log::error("C_Menu: no controller for game " + std::to_string(game));
}

// Decides where Back leads: the warm-up and the hub leave for another scene, games 3 to 6 stop
// their sounds and return to the hub, and other locations go straight to the hub.
void C_Menu::f_zadergka() {
  const int loc = m_typeLocation;
  if (loc == me_typeLocation::Game1 || loc == me_typeLocation::Game2) {
    Zell::SceneLoader::SwitchToScene(Zell::Scenes::ChoosBithday, Zell::TransitionMethod::Default, -1,
                                     Zell::LoadSceneMode::Single);
    return;
  }
  if (loc >= me_typeLocation::Game3 && loc <= me_typeLocation::Game6) {
    switch (loc - me_typeLocation::Game3 + 3) {
      case 3:
        if (auto* g = C_Game3::instance.get()) g->StopSounds();
        break;
      case 4:
        if (auto* g = C_Game4::instance.get()) g->StopSounds();
        break;
      case 5:
        if (auto* g = C_Game5::instance.get()) g->StopSounds();
        break;
      case 6:
        if (auto* g = C_Game6::instance.get()) g->StopSounds();
        break;
      default: break;
    }
  }
  OpenHub();
}

void C_Menu::OpenHub() {
  if (auto* g = mh_Game.get()) g->setActive(true);
  if (auto* g = mh_Game2.get()) g->setActive(true);
  // 2 is left out because the hub's root was switched on just above and has to stay on.
  for (int i : {1, 3, 4, 5, 6})
    if (auto* g = root(i)) g->setActive(false);
  SetLocation(me_typeLocation::Game2);
  if (auto* hub = C_Game2::instance.get()) hub->f_Init();
}

// ---------------------------------------------------------------- C_Game2, the hub

void C_Game2::awake() { instance = this; }
void C_Game2::onDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void C_Game2::f_Init() {
  if (C_Menu::m_typeLocation != me_typeLocation::Game2) return;
  AudioController::PlayMusic("Loc2_wait_for_select_loop_00", 0.7f, true);
  AudioController::SetMusicVolume(0.7f);
  AudioController::PlaySound("nr - 12", StreamGroup::VOICE, 1);
  // The canvas is shared and games point it at their own cameras, so the hub takes it back each
  // time it opens.
  if (auto* c = CanvasCameraControl::Instance.get()) c->SetCamera(m_MainCamera.get());
}

void C_Game2::update() {
  if (C_Menu::m_typeLocation != me_typeLocation::Game2) return;
  auto* cam = m_MainCamera.get();
  // Returning here without a press leaves m_ray and m_raycast as the last press set them.
  if (!cam || !eng::Input::pointerPressed()) return;
  m_ray = cam->screenPointToRay(eng::Input::pointerPosition());
  eng::GameObject* hit = PressedObject(cam);
  m_raycast = hit;
  if (!hit) return;
  auto* menu = C_Menu::instance.get();
  if (!menu) return;
  if (hit->compareTag("buttons")) {
    AudioController::PlaySound("Loc2_wait_for_select_end_00", StreamGroup::FX, 0.4f);
    menu->f_Click(me_ButtonType::Back);
    if (AudioController::IsSoundPlaying("nr - 12")) AudioController::StopSound("nr - 12");
  }
  if (hit->compareTag("buttonPers")) {
    auto* b = hit->getComponent<C_Buttons>();
    if (!b) {
      eng::log::warning("C_Game2: the performer " + hit->name() + " has no button type");
      // Without a C_Buttons there is no type to pass on, so the hub stays open.
      return;
    }
    AudioController::PlaySound("Loc2_wait_for_select_end_00", StreamGroup::FX, 0.4f);
    // The inner call runs first: it shrinks the performer and returns the type, so a performer
    // with type Game4 opens game 4 within this line.
    menu->f_Click(b->f_Click());
    if (AudioController::IsSoundPlaying("nr - 12")) AudioController::StopSound("nr - 12");
  }
}

}  // namespace Сircus

FB_COMPONENT(circus::C_Buttons, "C_Buttons") {
  r.field("m_ButtonType", &circus::C_Buttons::m_ButtonType);
}
FB_COMPONENT(circus::CanvasCameraControl, "CanvasCameraControl") {}
FB_COMPONENT(circus::C_Sound, "C_Sound") {
  using S = circus::C_Sound;
  r.field("mh_audioAction", &S::mh_audioAction)
      .field("mh_audioAction2", &S::mh_audioAction2)
      .field("mh_audioAction3", &S::mh_audioAction3)
      .method("f_ChangeLang", &S::f_ChangeLang)
      .method("f_ChangeSound", &S::f_ChangeSound)
      .method("f_StopSound", &S::f_StopSound)
      .method("f_PlayAction", &S::f_PlayAction)
      .method("f_PlayAction2", &S::f_PlayAction2)
      .method("f_PlayAction3", &S::f_PlayAction3)
      .method("f_EntranceGame", &S::f_EntranceGame);
}
// The strings are the names the registry knows, apart from the C++ names, so renaming a member
// does not rename its entry.
FB_COMPONENT(circus::C_Menu, "C_Menu") {
  using S = circus::C_Menu;
  r.field("mh_Game", &S::mh_Game)
      .field("mh_Game1", &S::mh_Game1)
      .field("mh_Game2", &S::mh_Game2)
      .field("mh_Game3", &S::mh_Game3)
      .field("mh_Game4", &S::mh_Game4)
      .field("mh_Game5", &S::mh_Game5)
      .field("mh_Game6", &S::mh_Game6)
      .field("mh_BackButton", &S::mh_BackButton)
      .method("f_Click", &S::f_Click)
      .method("NEXT", &S::NEXT);
}
FB_COMPONENT(circus::C_Game2, "C_Game2") { r.field("m_MainCamera", &circus::C_Game2::m_MainCamera); }
