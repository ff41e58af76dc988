/*
 * Plays the frame scene around a story: it shows the background for GlobalVariables::birthday_id,
 * speaks one line and switches scene when the line is over. Ids 0 to 3 introduce a story and lead
 * to its first scene; 4 to 7 close one and lead back to the selector. While the scene file is
 * read, a hook prefetches the background; then awake() copies the id and picks the picture, and
 * start() relies on that copy for the line and the next scene.
 */
#include "game/flow/StoryFrame.h"

#include <functional>

#include "audio/AudioController.h"
#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/SceneLoader.h"
#include "game/flow/GlobalVariables.h"
#include "publisher/AD.h"

namespace game {

using Zell::Scenes;

void CharacterSelection::awake() {
  // A copy, so start() can overwrite it without changing the global id.
  bg_id = GlobalVariables::birthday_id;
  for (std::size_t i = 0; i < bgs.size(); ++i)
    if (bgs[i]) bgs[i]->setActive(static_cast<int>(i) == bg_id);
  auto shown = static_cast<std::size_t>(bg_id);
  // The sign is tested first because a negative id turns into a huge value in the cast above.
  if (bg_id >= 0 && shown < bgs.size() && shown < frames.size() && bgs[shown])
    if (auto* background = bgs[shown]->getComponent<eng::SpriteRenderer>()) background->setSprite(frames[shown].get());
}

namespace {
// While the story frame scene's file is read, the background it is going to show starts decoding.
void prefetchShownFrame(const nlohmann::json& file) {
  // Searches depth first and returns the first match. It is a std::function because the lambda
  // calls itself. The result points into `file` and is valid only as long as that is.
  std::function<const nlohmann::json*(const nlohmann::json&)> find = [&](const nlohmann::json& objects) -> const nlohmann::json* {
    if (!objects.is_array()) return nullptr;
    for (const auto& object : objects) {
      if (!object.is_object()) continue;
      if (auto components = object.find("components"); components != object.end() && components->is_array())
        for (const auto& c : *components)
          if (c.is_object() && c.value("type", "") == "CharacterSelection") return &c;
      if (auto children = object.find("children"); children != object.end())
        if (const auto* c = find(*children)) return c;
    }
    return nullptr;
  };
  const auto* entry = file.is_object() && file.contains("objects") ? find(file["objects"]) : nullptr;
  if (!entry || !entry->contains("frames") || !(*entry)["frames"].is_array()) return;
  const auto& frames = (*entry)["frames"];
  // Read from the global because no component exists yet to hold bg_id; awake() will use the same
  // index.
  int id = GlobalVariables::birthday_id;
  if (id >= 0 && static_cast<std::size_t>(id) < frames.size())
    eng::Sprite::prefetch(eng::SpriteOnDemand::pathIn(frames[static_cast<std::size_t>(id)]));
}
}  // namespace

void CharacterSelection::start() {
  struct Entry {
    const char* clip;
    Scenes next;
  };
  static const Entry kIntroductions[] = {
      {"hp-2", Scenes::hp_g1_s1}, {"hp-18", Scenes::mj_g6_s1}, {"hp-39", Scenes::gee_g10_s1}, {"hp-60", Scenes::Leo15_0}};
  // Indexed by id minus 4, so id 5 closes story 1 with "mh-66".
  static const char* kClosings[] = {"hp-77", "mh-66", "j-15", "dh-43"};

  const char* clip = nullptr;
  Scenes next = Scenes::ChoosBithday;
  // The shown background's birthday character talks while the line plays.
  eng::Animator* talker = nullptr;
  if (bg_id >= 0 && static_cast<std::size_t>(bg_id) < bgs.size() && bgs[static_cast<std::size_t>(bg_id)])
    talker = bgs[static_cast<std::size_t>(bg_id)]->getComponentInChildren<eng::Animator>();
  if (bg_id >= 0 && bg_id <= 3) {
    clip = kIntroductions[bg_id].clip;
    next = kIntroductions[bg_id].next;
  } else if (bg_id >= 4 && bg_id <= 7) {
    clip = kClosings[bg_id - 4];
    publisher::AD::ins()->WinLoseAD();
    publisher::AD::ins()->isPlaying = false;
    // The value is also read below, where 15 selects the "joy_speak" trigger over "idle_talk".
    bg_id = 15;  // the fallback branch of the next-scene choice: back to the selector
  } else {
    eng::log::error("switch bg_id error");
  }
  // An unknown id has no clip and so waits 0 s; the scene then returns to the selector after 0.4
  // s.
  float wait = clip ? Zell::Audio::AudioController::PlaySound(clip, Zell::Audio::StreamGroup::VOICE, 1) : 0.0f;
  if (talker && wait > 0) {
    talker->setTrigger(bg_id == 15 ? "joy_speak" : "idle_talk");
    eng::Handle<eng::Animator> t(talker);
    invoke("TalkerIdle", wait, [t] {
      if (t) t->setTrigger("exit");
    });
  }
  // For a line of 3 s the talker gets "exit" at 3 s and the scene switches at 3.4 s.
  invoke("NextScene", wait + 0.4, [next] { Zell::SceneLoader::SwitchToScene(next); });
}

void BackToMainMenu::update() {
  if (eng::Input::keyDown(eng::Key::Back)) Zell::SceneLoader::SwitchToScene(Scenes::ChoosBithday);
}

}  // namespace game

FB_COMPONENT(game::CharacterSelection, "CharacterSelection") {
  r.field("bgs", &game::CharacterSelection::bgs).field("frames", &game::CharacterSelection::frames);
}
FB_COMPONENT(game::BackToMainMenu, "BackToMainMenu") {}

FB_ENGINE_MODULE(eng::EngineModule{"StoryFrame", 21,
                                   [](const eng::EngineConfig&) {
                                     // The hook is kept under a name, so the shutdown function
                                     // below removes it by setting null under the same name.
                                     eng::SceneFileLoader::setPrepareHook("story frame", game::prefetchShownFrame);
                                   },
                                   [] { eng::SceneFileLoader::setPrepareHook("story frame", nullptr); }});
