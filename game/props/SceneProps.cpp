/*
 * Holds small independent scene components, mostly thin handlers that pass one call on to a
 * renderer, animator, audio source or scene manager. The receivers do nothing until their
 * registered method is called, while the others act by themselves in awake or start. Two parts
 * reach beyond their own object: the draw order helpers share one static offset, and the test menu
 * list builds buttons that call the TestMenu beside it. The registrations at the end give the
 * fields and methods their outside names.
 */
#include "game/props/SceneProps.h"

#include <algorithm>
#include <limits>

#include "audio/AudioController.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/Services.h"
#include "framework/pause/PauseManager.h"
#include "localization/LocalizationManager.h"

namespace game {

// The offset grows before it is used, so the first instance already adds 1000. From an offset of
// 0, a renderer at order 5 goes to 1005, and one at order 3 under the next instance goes to 2003.
// The offset is static and is not reset here when a scene changes.
void IncreaseSortingOrder::start() {
  // Far more instances than any run starts would overflow the order; the offset then stays.
  if (renderOrderOffset <= std::numeric_limits<std::int32_t>::max() - 1000) renderOrderOffset += 1000;
  else eng::log::warning("IncreaseSortingOrder: the order offset is at its limit");
  for (eng::Renderer* r : gameObject()->getComponentsInChildren<eng::Renderer>(true)) {
    // Added in 64 bits and then clamped, because a high authored order plus the offset can pass
    // the int limit.
    const std::int64_t order = static_cast<std::int64_t>(r->sortingOrder()) + renderOrderOffset;
    r->setSortingOrder(static_cast<int>(std::min<std::int64_t>(order, std::numeric_limits<int>::max())));
  }
}

void KrakenController::KrakenAwake() {
  if (!kraken) {
    eng::log::error("KrakenController: no animator on " + gameObject()->path());
    return;
  }
  kraken->setTrigger("awake");
}

void AnimationEventExample::PlayAudioClip(eng::AudioClipRef audioClip) {
  if (!audioSource || !audioClip) {
    eng::log::warning("Audio source or clip missing");
    return;
  }
  audioSource->clip = std::move(audioClip);
  // A source set to loop would otherwise repeat a clip that is meant to sound once.
  audioSource->loop = false;
  audioSource->Play();
}

// An empty path becomes a null clip, so it ends in the same warning as a missing source.
void AnimationEventExample::PlayAudioClipAt(const std::string& path) {
  PlayAudioClip(path.empty() ? nullptr : eng::AudioClips::load(path));
}

// Without a sprite renderer on this same object the door calls do nothing and log nothing.
void DoorLayerController::OpenedDoor() {
  if (auto* sprite = getComponent<eng::SpriteRenderer>()) sprite->setSortingLayerName("Background");
}

void DoorLayerController::ClosedDoor() {
  if (auto* sprite = getComponent<eng::SpriteRenderer>()) sprite->setSortingLayerName("Layer_5");
}

void PersSound::SoundPlay() { Zell::Audio::AudioController::PlaySound("papa_1", Zell::Audio::StreamGroup::FX); }

void CloseLoadedScene::start() {
  // The callback holds a handle, not a pointer, since the object may be destroyed by something
  // else within the two seconds.
  invoke("CloseLoadedScene", 2.0, [h = eng::Handle<eng::GameObject>(gameObject())] {
    if (h) eng::GameObject::destroy(h.get());
  });
}

// An existing FX group counts as proof that the services are up, so a second ResourceInit in the
// same session returns early.
void ResourceInit::awake() {
  // In a normal run the framework's start-up routines ran before the first scene; running them
  // again would make a second set of stream containers and subscriptions.
  if (eng::Engine::config().run_startup_routines || Zell::Audio::AudioController::GetGroup(Zell::Audio::StreamGroup::FX)) return;
  eng::log::info("ResourceInit: starting the services for a scene opened on its own");
  Zell::Audio::AudioController::StaticStartup();
  Zell::TweenSetup::InitDefault();
  Zell::Localization::LocalizationManager::StaticStartup();
  Zell::PauseManager::Subscribe();
}

void TestMenu::LoadScene(const std::string& scene_name) {
  if (!eng::SceneManager::loadScene(scene_name)) eng::log::error("TestMenu: no scene " + scene_name);
}

// Runs once and needs both the template item and a TestMenu on this object; without either it logs
// an error and builds no buttons.
void TestMenuList::awake() {
  auto* menu = getComponent<TestMenu>();
  if (!item || !menu) {
    eng::log::error("TestMenuList: needs an item and a TestMenu on " + gameObject()->path());
    return;
  }
  const std::string own = eng::SceneManager::activeSceneName();
  int index = 0;
  // A column count of zero or less would break the division and remainder below, so it becomes one
  // column.
  const int cols = std::max(1, columns);
  for (const std::string& name : eng::SceneManager::buildList()) {
    if (name == "InitScene" || name == own) continue;
    eng::GameObject* copy = eng::GameObject::instantiate(*item, item->parent());
    copy->setName(name);
    if (auto* rect = copy->getComponent<eng::ui::RectTransform>()) {
      const eng::Vec2 at = rect->anchoredPosition();
      // Fills row by row from the item's own place. With 5 columns and a cell of 340 by 100, index
      // 7 is column 2 of row 1: 680 to the right and 100 down.
      rect->setAnchoredPosition({at.x + cell.x * static_cast<float>(index % cols), at.y - cell.y * static_cast<float>(index / cols)});
    }
    if (auto* label = copy->getComponentInChildren<eng::ui::Text>(true)) label->setText(name);
    // The click handler keeps its own copy of the name and a handle to the menu, as it runs long
    // after this loop has ended.
    if (auto* button = copy->getComponent<eng::ui::Button>())
      button->onClick().add([h = eng::Handle<TestMenu>(menu), name] {
        if (h) h->LoadScene(name);
      });
    copy->setActive(true);
    // Counted only for scenes that got a button, so the skipped ones leave no gap in the grid.
    ++index;
  }
}

}  // namespace game

FB_COMPONENT(game::TestMenuList, "TestMenuList") {
  r.field("item", &game::TestMenuList::item).field("columns", &game::TestMenuList::columns).field("cell", &game::TestMenuList::cell);
}

FB_COMPONENT(game::IncreaseSortingOrder, "IncreaseSortingOrder") {}
FB_COMPONENT(game::KrakenController, "KrakenController") {
  r.field("kraken", &game::KrakenController::kraken).method("KrakenAwake", &game::KrakenController::KrakenAwake);
}
FB_COMPONENT(game::AnimationEventExample, "AnimationEventExample") {
  // The outside name PlayAudioClip is bound to the path form, because the event passes a string
  // and not a loaded clip.
  r.field("audioSource", &game::AnimationEventExample::audioSource)
      .method("PlayAudioClip", &game::AnimationEventExample::PlayAudioClipAt);
}
FB_COMPONENT(game::DoorLayerController, "DoorLayerController") {
  r.method("OpenedDoor", &game::DoorLayerController::OpenedDoor).method("ClosedDoor", &game::DoorLayerController::ClosedDoor);
}
FB_COMPONENT(game::PersSound, "PersSound") { r.method("SoundPlay", &game::PersSound::SoundPlay); }
FB_COMPONENT(game::CloseLoadedScene, "CloseLoadedScene") {}
FB_COMPONENT(game::ResourceInit, "ResourceInit") {}
FB_COMPONENT(game::TestMenu, "TestMenu") { r.method("LoadScene", &game::TestMenu::LoadScene); }
