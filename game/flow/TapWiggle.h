#pragma once
// A small answer for things a child taps that the scene's script does not use (a present, the
// window, a wardrobe, the sleeping parents, a locked game): the object wiggles a little and plays
// its own sound. It changes nothing the script counts, and a tap during a wiggle is not repeated.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class TapWiggle : public eng::Component {
 public:
  std::string sound;      // an effect played on each tap ("" for none)
  eng::Handle<eng::GameObject> target;  // what wiggles; empty: this object
  float angle = 8;        // the largest turn, degrees
  float duration = 0.45f;  // seconds of game time

  void Wiggle();
  bool wiggling() const { return wiggling_; }
  int taps() const { return taps_; }

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  eng::Routine WiggleRoutine();
  eng::Transform& moved();
  bool wiggling_ = false;
  float rest_z_ = 0;
  int taps_ = 0;
};

}  // namespace game
