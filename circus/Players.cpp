// The scripted child in the circus: dresses every performer in the warm-up, plays every game from
// the hub (the strongman, the juggler, the clown, a picture in the photo game) and leaves by the
// back button.

#include "circus/Circus.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Inject.h"
#include "engine/input/Picking.h"
#include "engine/physics/Physics3D.h"
#include "framework/SceneLoader.h"
#include "game/autoplay/ScriptedChild.h"

namespace Сircus {

namespace {

bool at(int location) { return C_Menu::m_typeLocation == location && !Zell::SceneLoader::in_transition(); }

// The piece a press at `where` would take (the nearest collider along the camera's ray).
C_Item* pieceUnder(eng::Vec3 where) {
  auto* cam = eng::Camera::main();
  if (!cam) return nullptr;
  auto hit = eng::Physics3D::raycast(cam->screenPointToRay(eng::picking::worldToScreen(where)), 100);
  auto* go = hit ? hit->gameObject() : nullptr;
  return go && go->compareTag("item") ? go->getComponent<C_Item>() : nullptr;
}

eng::Routine dressEveryone() {
  using G = C_Game1;
  co_await game::child::waitUntil([] { return G::instance && at(me_typeLocation::Game1) && !G::instance->m_isAnim; });
  bool showed_wrong = game::child::mode() != game::child::Mode::Impatient;
  for (int attempt = 0; attempt < 40 && G::instance && at(me_typeLocation::Game1); ++attempt) {
    C_Item* next = nullptr;
    for (auto& item : G::instance->ml_items)
      if (item && !item->m_isSet && !item->f_IsFlyingBack()) {
        next = item.get();
        break;
      }
    if (!next) {
      bool flying = false;
      for (auto& item : G::instance->ml_items) flying = flying || (item && !item->m_isSet);
      if (!flying) break;
      co_await game::child::wait(0.2);
      continue;
    }
    eng::Vec3 from = next->transform().position();
    C_Item* taken = pieceUnder(from);
    if (!taken) taken = next;
    eng::Vec3 to = taken->m_startPos;
    if (!showed_wrong) {
      // An impatient child first puts a piece on the wrong performer: it flies back to the box.
      to = {-to.x, to.y, to.z};
      showed_wrong = true;
    }
    eng::Vec3 mid{(from.x + to.x) / 2, std::max(from.y, to.y) + 1.0f, 0};
    std::vector<eng::Vec3> path{from, mid, to};
    co_await game::child::drag(std::move(path), 8);
    co_await game::child::wait(0.3);
  }
}

eng::Routine backToTheHub() {
  co_await game::child::tap("CircusCanvas/Back");
  co_await game::child::waitUntil([] { return at(me_typeLocation::Game2); });
  co_await game::child::wait(0.5);
}

// The strongman lifts every weight and both friends, one after the other.
eng::Routine playStrongman() {
  using G = C_Game3;
  co_await game::child::tap("HubDog");
  co_await game::child::waitUntil([] { return G::instance && at(me_typeLocation::Game3); });
  if (game::child::mode() == game::child::Mode::Impatient) co_await game::child::tap("Game3/Dumbbell");  // during the greeting
  co_await game::child::waitUntil([] { return G::instance->m_isStart && !G::instance->m_lifting; });
  for (std::string_view prop : {"Game3/Dumbbell", "Game3/Bunny", "Game3/Kettlebell", "Game3/Rebecka", "Game3/Barbell"}) {
    co_await game::child::tap(std::string(prop));
    co_await game::child::waitUntil([] { return !G::instance || G::instance->m_lifting; });
    co_await game::child::waitUntil([] { return !G::instance || !G::instance->m_lifting; });
    if (prop == "Game3/Rebecka") eng::Engine::requestStoryboardShot("circus: the strongman", 0);
    co_await game::child::wait(0.4);
  }
  co_await game::child::wait(1.0);
  co_await backToTheHub();
}

// The clown plays with every toy once.
eng::Routine playClown() {
  using G = C_Game6;
  co_await game::child::tap("HubPedro");
  co_await game::child::waitUntil([] { return G::instance && at(me_typeLocation::Game6); });
  co_await game::child::waitUntil([] { return G::instance->m_isStart && !G::instance->m_animPlay; });
  for (std::string_view prop : {"Game6/Dino", "Game6/Horn", "Game6/Box", "Game6/Drum", "Game6/Bear"}) {
    co_await game::child::tap(std::string(prop));
    if (prop == "Game6/Box") eng::Engine::requestStoryboardShot("circus: the clown", 0.3);
    if (game::child::mode() == game::child::Mode::Impatient) co_await game::child::tap("Game6/Dino");  // during the trick
    co_await game::child::waitUntil([] { return !G::instance || !G::instance->m_animPlay; });
    co_await game::child::wait(0.4);
  }
  co_await backToTheHub();
}

// The juggler: the child taps away every thing that is not a ball as it comes near (an impatient
// child lets the first one through, and the turn starts over), until she has caught all three.
eng::Routine playJuggler() {
  using G = C_Game4;
  co_await game::child::tap("HubSlon");
  co_await game::child::waitUntil([] { return G::instance && at(me_typeLocation::Game4); });
  bool let_one_through = game::child::mode() == game::child::Mode::Impatient;
  const int first_turn = G::instance->f_Turns();
  bool shot = false;
  while (G::instance && at(me_typeLocation::Game4) && !G::instance->f_IsWon()) {
    if (let_one_through && G::instance->f_Turns() > first_turn + 1) let_one_through = false;
    C_ItemJungler* near = nullptr;
    const eng::Vec3 target = G::instance->mc_slon ? G::instance->mc_slon->transform().position() + eng::Vec3{0, C_ItemJungler::kTargetRise, 0} : eng::Vec3{};
    for (auto& t : G::instance->ml_items) {
      if (!t || t->f_IsBall() || !t->m_isPull || !t->gameObject()->activeInHierarchy()) continue;
      eng::Vec3 d = t->transform().position() - target;
      if (d.x * d.x + d.y * d.y < 5.5f * 5.5f) near = t.get();
    }
    if (near && !shot && G::instance->m_NextBall == 2) {
      eng::Engine::requestStoryboardShot("circus: things fly to the juggler", 0);
      shot = true;
    }
    if (near && !let_one_through) {
      co_await game::child::tap("Game4/" + near->name());
      continue;
    }
    co_await game::child::wait(0.1);
  }
  // She juggles; the hub opens by itself.
  eng::Engine::requestStoryboardShot("circus: the juggler", 1.5);
  co_await game::child::waitUntil([] { return at(me_typeLocation::Game2); });
  co_await game::child::wait(0.5);
}

eng::Routine takeAPicture() {
  using G = C_Game5;
  co_await game::child::tap("HubRebecka");
  co_await game::child::waitUntil([] { return G::instance && at(me_typeLocation::Game5); });
  co_await game::child::wait(1.0);
  co_await game::child::tap("PickRebecka");
  co_await game::child::waitUntil([] { return G::instance && G::instance->mh_DressScene && G::instance->mh_DressScene->activeInHierarchy(); });
  co_await game::child::wait(0.5);
  // Dress her in the crown and the tutu, then take the picture.
  static const char* const kPieces[] = {"Photo_crown", "Photo_tutu"};
  for (const char* piece : kPieces) {
    eng::GameObject* p = game::child::find(piece);
    eng::GameObject* who = game::child::find("DressRebecka");
    if (!p || !who) continue;
    eng::Vec3 from = p->transform().position();
    eng::Vec3 to = who->transform().position() + eng::Vec3{0, piece[6] == 'c' ? 3.0f : 1.0f, 0};
    std::vector<eng::Vec3> path{from, to};
    co_await game::child::drag(std::move(path), 10);
    co_await game::child::wait(0.3);
  }
  const int before = G::instance ? G::instance->pictures : 0;
  co_await game::child::tap("Camera");
  co_await game::child::waitUntil([before] { return !G::instance || G::instance->pictures > before; });
  co_await game::child::waitUntil([] { return !G::instance || !G::instance->_win; });
  co_await game::child::wait(0.5);
  co_await backToTheHub();
}

}  // namespace

FB_SCENE_PLAYER("Circus", 420) {
  co_await dressEveryone();
  co_await game::child::waitUntil([] { return at(me_typeLocation::Game2); });
  co_await game::child::wait(1.0);
  co_await playStrongman();
  co_await playJuggler();
  co_await playClown();
  co_await takeAPicture();
  co_await game::child::tap("BackButton2");
}

}  // namespace Сircus
