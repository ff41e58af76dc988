// A game location that is not playable yet: it shows its performer behind a closed rope, says so in
// the log and leads back to the hub by itself.

#include <vector>

#include "audio/AudioController.h"
#include "circus/Circus.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"

namespace Сircus {

namespace {
// Fills in for a game location: f_Init points the canvas at its camera, plays a sound and, after
// m_wait, sends Back to C_Menu, which leads to the hub. Components enter a shared registry in
// awake and leave it in onDestroy, so For can find one by its game number or return null.
std::vector<eng::Handle<C_GameNotReady>>& registry() {
  static std::vector<eng::Handle<C_GameNotReady>> r;
  return r;
}
}  // namespace

void C_GameNotReady::awake() { registry().push_back(eng::Handle<C_GameNotReady>(this)); }

void C_GameNotReady::onDestroy() {
  // Handles that have gone empty are dropped in the same pass.
  std::erase_if(registry(), [this](const eng::Handle<C_GameNotReady>& h) { return !h || h.get() == this; });
}

C_GameNotReady* C_GameNotReady::For(int game) {
  for (auto& h : registry())
    if (h && h->m_game == game) return h.get();
  return nullptr;
}

void C_GameNotReady::f_Init() {
  if (C_Menu::m_typeLocation != me_typeLocation::Game3 + (m_game - 3)) return;
  eng::log::warning("C_GameNotReady: game " + std::to_string(m_game) + " is not ready yet; back to the hub");
  if (auto* c = CanvasCameraControl::Instance.get()) c->SetCamera(m_MainCamera.get());
  Zell::Audio::AudioController::PlaySound("Loc2_sad_01", Zell::Audio::StreamGroup::FX, 0.5f);
  eng::Handle<C_GameNotReady> self(this);
  // A repeated visit starts the wait afresh.
  cancelInvoke("Back");
  invoke("Back", m_wait, [self] {
    // The child may have left during the wait, so the location is compared again: m_game 4 gives
    // Game3 + 1.
    if (!self || C_Menu::m_typeLocation != me_typeLocation::Game3 + (self->m_game - 3)) return;
    if (auto* menu = C_Menu::instance.get()) menu->f_Click(me_ButtonType::Back);
  });
}

void C_GameNotReady::StopSounds() { cancelInvoke("Back"); }

}  // namespace Сircus

FB_COMPONENT(circus::C_GameNotReady, "C_GameNotReady") {
  r.field("m_game", &circus::C_GameNotReady::m_game)
      .field("m_MainCamera", &circus::C_GameNotReady::m_MainCamera)
      .field("m_wait", &circus::C_GameNotReady::m_wait);
}
