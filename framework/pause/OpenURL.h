#pragma once
// A button that opens a link with the system's link handler (eng::Platform::openURL: http, https,
// mailto and market links; headless runs only record them).
//
// Scene files: {"type": "OpenURL", "URL": "https://..."}.

#include <string>

#include "framework/pause/ButtonClickHandler.h"

namespace Zell {

class OpenURL : public ButtonClickHandler {
 public:
  std::string URL;
  void OnButtonClick() override { Action(); }
  void Action();
};

}  // namespace Zell
