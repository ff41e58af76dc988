#pragma once
// The four stories as chains of scenes: who switches to what and which progress keys each exit
// writes. The single source for the chain tests and for the selector's item buttons.

#include <span>
#include <vector>

#include "framework/Scenes.h"

namespace game {

struct ChainLink {
  Zell::Scenes scene;
  Zell::Scenes next;
  std::vector<const char*> progress;  // written with value 1 when the scene exits
};

struct StoryChain {
  int story;                  // GlobalVariables::birthday_id while choosing
  const char* introduction;   // the frame scene's opening line
  const char* closing;        // its closing line
  std::vector<ChainLink> links;
};

const std::vector<StoryChain>& storyChains();
const StoryChain& storyChain(int story);

}  // namespace game
