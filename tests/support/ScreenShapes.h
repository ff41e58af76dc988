#pragma once
// The screen shapes the game must fit, as the window sizes of a device of each shape: the scenes
// are authored for 1920x1080 (16:9) and every other shape is fitted to from there.

#include <ostream>

namespace fbtest {

struct ScreenShape {
  const char* aspect;  // "16:9"
  int w, h;

  bool authored() const { return w == 1920 && h == 1080; }
};

inline std::ostream& operator<<(std::ostream& os, const ScreenShape& s) {
  return os << s.w << "x" << s.h << " (" << s.aspect << ")";
}

inline constexpr ScreenShape kScreenShapes[] = {
    {"4:3", 1024, 768}, {"16:10", 1280, 800}, {"16:9", 1920, 1080}, {"19.5:9", 2340, 1080}, {"21:9", 2520, 1080}};

}  // namespace fbtest
