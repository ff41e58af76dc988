#pragma once

#include <string>

namespace Zell {

struct ConstSettings {
  static constexpr const char* click_btn_sound = "Button - Click";
  static constexpr const char* prototypeVersion = "4.4.1";
  // 1: start-up routines run before the first scene loads (0 would mean after it has loaded).
  static constexpr int STATIC_MANAGER_LOAD_TYPE = 1;
  // The application's package identifier (a setting of the build).
  static std::string GetApplicationAlias();
};

}  // namespace Zell
