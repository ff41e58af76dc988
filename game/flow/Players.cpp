// The scripted child's players for the start screen, the selector and the story frame.

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/input/Inject.h"
#include "framework/SceneLoader.h"
#include "game/autoplay/ScriptedChild.h"
#include "game/flow/GlobalVariables.h"
#include "game/flow/Selector.h"

namespace game {

namespace {
const char* kCharacters[] = {"Tessa_0", "Mama_1", "Ririre_2", "Papa_3"};

// In a storyboard run the child also looks at what a child meets on the way: the quit menu that a
// stray back key opens, and Grandma's poster.
bool recordingStoryboard() { return !eng::Engine::config().storyboard.empty(); }

// The game of story `n` the child starts: the first one (from the introduction), or, for the monkey
// back in the selector in the middle of its story, the furthest one it has unlocked.
std::string gameToStart(int n) {
  const std::string menu = "PopUpMenu/Story_" + std::to_string(n);
  std::string item = menu + "/Item_0";
  if (child::mode() != child::Mode::Monkey || !child::storyEntered()) return item;
  if (eng::GameObject* games = eng::GameObject::findByPath(menu))
    for (std::size_t i = 0; i < games->childCount(); ++i)
      if (auto* go = games->child(i)->getComponent<GoToScene>();
          go && !go->UnlockName.empty() && eng::Prefs::getInt(go->UnlockName, 0) == 1)
        item = menu + "/" + games->child(i)->name();
  return item;
}
}  // namespace

FB_SCENE_PLAYER("MainMenu", 30) {
  co_await child::wait(1.0);
  if (recordingStoryboard()) {
    eng::inject::key(eng::Key::Back);
    co_await child::wait(2.0);
    co_await child::tap("QuitMenu/Back/Panel/No");
    co_await child::wait(1.0);
  }
  co_await child::tap("StartButton");
}

FB_SCENE_PLAYER("ChoosBithday", 40) {
  const int n = child::story();
  co_await child::wait(0.8);
  if (n == eng::EngineConfig::kCircusStory) {
    // The circus: the child taps the tent; back from the circus, the run is over.
    if (child::visits("Circus") > 0 && child::mode() != child::Mode::Monkey) {
      eng::log::info("ScriptedChild: back from the circus");
      eng::Engine::requestQuit(0);
      co_return;
    }
    co_await child::tap("CircusButton");
    co_return;
  }
  if (recordingStoryboard() && child::visits("ChoosBithday") == 1) {
    co_await child::tap("Granny");
    co_await child::wait(2.5);
    co_await child::tap("Granny");
    co_await child::wait(1.0);
  }
  // A child taps whose birthday it is. Story 0 starts selected: its first tap closes its games and
  // the second opens them again.
  do {
    co_await child::waitUntil([] { return eng::Prefs::getInt("animating", 0) == 0; });
    co_await child::tap(kCharacters[n]);
    co_await child::wait(0.3);
  } while (GlobalVariables::birthday_id != n);
  // The games pop up one after another; the first one starts the story from its introduction.
  while (!Zell::SceneLoader::in_transition()) {
    while (GlobalVariables::birthday_id != n) {
      co_await child::waitUntil([] { return eng::Prefs::getInt("animating", 0) == 0; });
      co_await child::tap(kCharacters[n]);
      co_await child::wait(0.3);
    }
    co_await child::waitUntil([] { return eng::Prefs::getInt("animating", 0) == 0; });
    co_await child::wait(0.3);
    co_await child::tap(gameToStart(n));
    co_await child::wait(0.2);
  }
}

// The story frame plays its line and moves on by itself.
FB_SCENE_PLAYER("CharacterSelection", 40) { co_await child::wait(0); }

}  // namespace game
