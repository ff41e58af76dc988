// The photo game: the child picks a performer, dresses them freely and taps the camera for a picture.

#include "audio/AudioController.h"
#include "circus/Circus.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"

namespace Сircus {

using Zell::Audio::AudioController;
using Zell::Audio::StreamGroup;

// Runs the photo game in two scenes. A press on a performer shows the dressed look and swaps the
// start scene for the dressing scene, where pieces are dragged and a press on the camera starts
// f_MakeFoto. m_item holds the piece in hand, and _win, true while a picture is taken, blocks
// dragging and a second picture. The routine ends in f_Init, which returns the game to the choice
// of performer. The location has to be Game5 before f_Init is called.
void C_Game5::awake() { instance = this; }
void C_Game5::onDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void C_Game5::f_Init() {
  _playingSounds.clear();
  if (C_Menu::m_typeLocation != me_typeLocation::Game5) return;
  _win = false;
  m_item = nullptr;
  if (auto* g = mh_StartScene.get()) g->setActive(true);
  if (auto* g = mh_DressScene.get()) g->setActive(false);
  if (auto* c = CanvasCameraControl::Instance.get()) c->SetCamera(m_MainCamera.get());
  if (auto* cam = m_MainCamera2.get()) cam->setOrthographicSize(5.4f);
  if (auto* f = mh_ramka.get()) f->setActive(false);
  for (auto& p : ml_pers)
    if (p) p->setActive(false);
  // The greeting belongs to the first start only; the restart after each picture goes without it.
  if (firstPlay) {
    _playingSounds = {"nr - 6", "nr - 2", "nr - 11"};
    AudioController::PlaySound(_playingSounds, StreamGroup::VOICE, 0, 1, false);
    firstPlay = false;
  }
  AudioController::PlayMusic("Loc2_rebecka_music_loop_00", 0.7f, true);
}

void C_Game5::StopSounds() {
  for (auto& clip : _playingSounds) AudioController::StopSound(clip);
}

void C_Game5::update() {
  if (C_Menu::m_typeLocation != me_typeLocation::Game5) return;
  // 1. Choosing a performer.
  if (eng::GameObject* hit = PressedWithTag(m_MainCamera.get(), "buttonPers")) {
    // A performer without a dressed look is logged, but the dressing scene still opens.
    auto* pers = hit->getComponent<C_Pers>();
    if (pers && pers->m_dressPers) pers->m_dressPers->setActive(true);
    else eng::log::warning("C_Game5: " + hit->name() + " has no dressed look");
    AudioController::PlaySound("Loc2_rebecka_obj_install_00", StreamGroup::FX, 1);
    if (auto* g = mh_StartScene.get()) g->setActive(false);
    if (auto* g = mh_DressScene.get()) g->setActive(true);
    if (auto* c = CanvasCameraControl::Instance.get()) c->SetCamera(m_MainCamera2.get());
    for (auto& item : ml_item)
      if (item) item->f_InitDress();
    eng::trace::write("circus_photo_pick", {{"pers", hit->name()}});
  }
  // 2. and 3. Taking hold of a piece, or the camera.
  if (eng::GameObject* hit = PressedObject(m_MainCamera2.get())) {
    if (hit->compareTag("item")) m_item = hit;
    if (hit->compareTag("foto") && !_win) startSequence(f_MakeFoto(), "f_MakeFoto");
  }
  // 4. The piece follows the pointer.
  if (auto* item = m_item.get(); item && !_win && eng::Input::pointerHeld()) {
    // The piece's origin goes right under the pointer; no offset from the point where it was taken
    // is kept.
    item->transform().setPosition(PointerWorld(m_MainCamera2.get()));
  }
  // 5. Letting go.
  if (eng::Input::pointerReleased()) {
    if (m_item && !_win) AudioController::PlaySound("Loc2_rebecka_obj_install_00", StreamGroup::FX, 1);
    m_item = nullptr;
  }
}

eng::Routine C_Game5::f_MakeFoto() {
  // Set before the first wait, so presses on the camera are ignored for the 1.5 + 2 = 3.5 seconds
  // the picture takes.
  _win = true;
  m_cameraMove = true;
  if (auto* a = m_cameraAnim2.get()) a->setTrigger("zoom_foto");
  co_await eng::wait::seconds(1.5);
  AudioController::PlaySound("take_a_picture", StreamGroup::FX, 1);
  if (auto* f = mh_ramka.get()) f->setActive(true);
  ++pictures;
  eng::trace::write("circus_picture", {{"n", pictures}});
  co_await eng::wait::seconds(2);
  m_cameraMove = false;
  AudioController::PlaySound("Loc2_rebecka_button_00", StreamGroup::FX, 1);
  f_Init();
  // f_Init hides the frame too, but returns early if the child has left the game meanwhile; this
  // line covers that case.
  if (auto* f = mh_ramka.get()) f->setActive(false);
}

}  // namespace Сircus

FB_COMPONENT(circus::C_Game5, "C_Game5") {
  using S = circus::C_Game5;
  r.field("m_MainCamera", &S::m_MainCamera)
      .field("m_MainCamera2", &S::m_MainCamera2)
      .field("m_cameraAnim2", &S::m_cameraAnim2)
      .field("mh_StartScene", &S::mh_StartScene)
      .field("mh_DressScene", &S::mh_DressScene)
      .field("ml_pers", &S::ml_pers)
      .field("ml_item", &S::ml_item)
      .field("mh_ramka", &S::mh_ramka);
}
