#pragma once
// Small props that scenes carry besides their script. Most are called by animation events:
//   PersSound.SoundPlay()             "papa_1" in the FX group
//   KrakenController.KrakenAwake()    trigger "awake" on its animator
//   DoorLayerController.OpenedDoor() / ClosedDoor()   the own sprite to "Background" / "Layer_5"
//   AnimationEventExample.PlayAudioClip(clip)         the clip once on its audio source
// and the helpers:
//   IncreaseSortingOrder  each one started later in the run draws its object (and children) above
//                         the earlier ones (1000 orders more each time)
//   CloseLoadedScene      removes its object 2 s after it starts
//   ResourceInit          starts the sound, tween, language and pause services for a scene that runs
//                         without the framework's start-up (an engine session without it)
//   TestMenu              LoadScene(name): opens a scene directly, without the scene loader
// (The parrot's ParrotScript lives with the party-arrival scenes.)

#include <cstdint>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace game {

class IncreaseSortingOrder : public eng::Component {
 public:
  static inline std::int32_t renderOrderOffset = 0;

 protected:
  void start() override;
};

class KrakenController : public eng::Component {
 public:
  eng::Handle<eng::Animator> kraken;
  KrakenController() = default;
  KrakenController(const KrakenController& o) : Component(o), kraken(o.kraken) {}
  void KrakenAwake();
};

class AnimationEventExample : public eng::Component {
 public:
  eng::Handle<eng::AudioSource> audioSource;
  AnimationEventExample() = default;
  AnimationEventExample(const AnimationEventExample& o) : Component(o), audioSource(o.audioSource) {}
  void PlayAudioClip(eng::AudioClipRef audioClip);
  // The form an animation event calls: the clip's resource path.
  void PlayAudioClipAt(const std::string& path);
};

class DoorLayerController : public eng::Component {
 public:
  void OpenedDoor();
  void ClosedDoor();
};

class PersSound : public eng::Component {
 public:
  void SoundPlay();
};

class CloseLoadedScene : public eng::Component {
 protected:
  void start() override;
};

class ResourceInit : public eng::Component {
 protected:
  void awake() override;
};

class TestMenu : public eng::Component {
 public:
  void LoadScene(const std::string& scene_name);
};

// The test scene's list: one copy of `item` (a button with a text child, kept inactive in the scene)
// per scene of the build, in a grid of `columns`, each opening its scene through the TestMenu on
// this object.
class TestMenuList : public eng::Component {
 public:
  eng::Handle<eng::GameObject> item;
  int columns = 5;
  eng::Vec2 cell{340, 100};

  TestMenuList() = default;
  TestMenuList(const TestMenuList& o) : Component(o), item(o.item), columns(o.columns), cell(o.cell) {}

 protected:
  void awake() override;
};

}  // namespace game
