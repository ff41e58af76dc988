/*
 * Runs the start screen and keeps the background music going across scenes. The start button may
 * show a short notice first; a click asks for an ad and loads the selector. One BackMusic object
 * survives scene changes and follows the mute and volume of the music group.
 */
#include "game/flow/Menu.h"

#include "audio/AudioController.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "publisher/AD.h"

namespace game {

using Zell::Audio::AudioController;
using Zell::Audio::StreamGroup;

void StrtGameBtn::start() {
  btn = getComponent<eng::ui::Button>();
  if (auto* b = btn.get()) {
    eng::Handle<StrtGameBtn> self(this);
    b->onClick().add([self] {
      if (self) self->OnClick();
    });
  }
  if (auto* panel = p.get()) {
    if (advice) {
      panel->setActive(false);
    } else {
      // Held by handle because the panel may be gone when the delay ends. advice is set only then,
      // not when the notice appears.
      eng::Handle<eng::GameObject> notice(panel);
      invoke("HideNotice", 2.0, [notice] {
        if (notice) notice->setActive(false);
        advice = true;
      });
    }
  }
}

void StrtGameBtn::OnClick() {
  publisher::AD::ins()->StartAD();
  // The start button goes straight to the scene at build position 1, without the loader's fade.
  eng::SceneManager::loadScene(1);
}

void MainMenuController::start() { AudioController::PlayMusic(BackMusic, 0.5f, true); }

void GameBackground::start() {
  // Music already playing is left alone, so entering another scene does not restart the tune.
  if (!AudioController::IsSoundPlaying("GameBackground")) AudioController::PlayMusic("GameBackground", 0.3f, true);
}

void BackMusic::awake() {
  sourceAudio = getComponent<eng::AudioSource>();
  auto* music = AudioController::GetGroup(StreamGroup::MUSIC);
  if (auto* src = sourceAudio.get(); src && music) {
    // The events below report only later changes, so the current state is copied first.
    src->mute = music->IsMuted();
    src->volume = music->Volume();
  }
  if (!gameObject()->parent()) eng::GameObject::dontDestroyOnLoad(gameObject());
  // A second copy removes itself before it subscribes, leaving the first in charge.
  if (Instance && Instance.get() != this) {
    eng::GameObject::destroy(gameObject());
    return;
  }
  Instance = this;
  if (!music) return;
  eng::Handle<BackMusic> self(this);
  mute_token_ = music->OnGroupMuted.add([self](bool muted) {
    if (self && self->sourceAudio) self->sourceAudio->mute = muted;
  });
  volume_token_ = music->OnGroupVolumeChanged.add([self](float v) {
    if (self && self->sourceAudio) self->sourceAudio->volume = v;
  });
}

void BackMusic::onDestroy() {
  // A duplicate never subscribed, so it has nothing to remove.
  if (Instance.get() != this) return;
  if (auto* music = AudioController::GetGroup(StreamGroup::MUSIC)) {
    music->OnGroupMuted.remove(mute_token_);
    music->OnGroupVolumeChanged.remove(volume_token_);
  }
}

}  // namespace game

FB_COMPONENT(game::StrtGameBtn, "StrtGameBtn") { r.field("p", &game::StrtGameBtn::p).method("OnClick", &game::StrtGameBtn::OnClick); }
FB_COMPONENT(game::MainMenuController, "MainMenuController") { r.field("BackMusic", &game::MainMenuController::BackMusic); }
FB_COMPONENT(game::GameBackground, "GameBackground") {}
FB_COMPONENT(game::BackMusic, "BackMusic") { r.field("clip", &game::BackMusic::clip); }
