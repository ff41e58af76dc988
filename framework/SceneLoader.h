#pragma once
// Every change of scene goes through the scene loader: one transition at a time, a fade over the
// screen, the registered loadables, the (asynchronous) level load with progress, and the fade back.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "framework/Loadable.h"
#include "framework/ProjectSettings.h"
#include "framework/Scenes.h"

namespace Zell {

enum class LoadSceneMode { Single = 0, Additive = 1 };

struct SceneLoaderSettings {
  // The load step waits until the interstitial-closed flag is set.
  static inline bool transition_after_ad = true;
};

class SceneLoader {
 public:
  using TransitionMethod = Zell::TransitionMethod;

  static void SwitchToScene(Scenes target_scene, TransitionMethod method = TransitionMethod::Default,
                            float override_duration = -1, LoadSceneMode load_mode = LoadSceneMode::Single);
  static Scenes GetCurrentScene();
  static bool IsSceneActive(std::string_view scene_name);
  static bool CanContinueTransition();
  static void AddLoadable(std::shared_ptr<ILoadable> loadable);
  static void RemoveLoadable(const std::string& identifier);
  static void CompleteTransition();

  static eng::Event<Scenes, Scenes>& OnSceneLoaded();
  static eng::Event<>& OnScreenObscured();
  static eng::Event<float>& OnLoadProgressChange();
  // Raised ahead of every request, also of one that is then refused (the publisher bridge listens).
  static eng::Event<Scenes>& OnSwitchRequested();

  // State.
  static Scenes target_scene();
  static bool interstitial_closed();
  static bool in_transition();
  static const std::vector<std::shared_ptr<ILoadable>>& loaddable_list();

  // The start-up routine: sets the target to the first scene and starts the splash sequence.
  static void StartStatic();
  static void Reset();

 private:
  static eng::Routine SplashSequence();
  static eng::Routine LoadSequence(LoadSceneMode mode, std::function<void()> completion);
  static eng::Routine LoadablesStep();
  static void LoadScene(LoadSceneMode mode, std::function<void()> completion);
  static void ScreenObscured();
  static void CreateUpdateMessage(const std::string& text);
};

}  // namespace Zell
