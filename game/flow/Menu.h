#pragma once
// The start screen: the start button with its notice panel and the menu music; the music helpers
// that keep the background tune going across scenes.

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/ui/Controls.h"

namespace game {

class StrtGameBtn : public eng::Component {
 public:
  eng::Handle<eng::ui::Button> btn;
  eng::Handle<eng::GameObject> p;  // the notice panel, optional
  static inline bool advice = false;  // the notice has been shown in this process

  void OnClick();

 protected:
  void start() override;
};

class MainMenuController : public eng::Component {
 public:
  std::string BackMusic = "GameBackground";

 protected:
  void start() override;
};

class GameBackground : public eng::Component {
 protected:
  void start() override;
};

class BackMusic : public eng::Component {
 public:
  std::string clip = "GameBackground";
  eng::Handle<eng::AudioSource> sourceAudio;
  static inline eng::Handle<BackMusic> Instance;

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  eng::EventToken mute_token_ = 0, volume_token_ = 0;
};

}  // namespace game
