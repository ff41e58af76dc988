#pragma once
// A full-screen view of another activity over the game: the publisher host's ad, an ad network's
// interstitial or video. On a device such a view takes the screen and the input from the game's
// activity, which loses focus and is paused until it closes. The desktop and headless stand-ins
// that draw such views open one here, and the game sees the same:
//   - opening the first view delivers focus lost, then the application pause (next frame start);
//     closing the last one delivers the return (pause off, then focus back);
//   - while a view is open, the platform's own "return" events (the window focused again) are held
//     back, so the game stays paused under the view;
//   - the back key closes the topmost view (its `on_back`) and reaches nothing else;
//   - pointer events reach only the user interface under the topmost view's `root` object: never
//     the world's gestures, never another canvas.
// A modal view of the game's own (one that keeps the game running, such as a question for a grown-up
// with a spoken prompt) opens with `pauses_game` false: it takes the back key and the pointer the same
// way, and delivers no focus or pause events.

#include <functional>
#include <string>

namespace eng {

class GameObject;

class CoveringView {
 public:
  using Id = int;
  // `root` may be null (a view that is not drawn, e.g. headless): then no pointer reaches anything.
  static Id open(std::string name, GameObject* root, std::function<void()> on_back, bool pauses_game = true);
  static void close(Id id);  // unknown or closed ids are ignored
  static bool isOpen();
  static std::string topName();  // "" when none

  // Frame loop: called after the frame's input is taken. True when the back key went to a view.
  static bool routeBackKey(bool back_pressed);
  // Whether a pointer hit on `object` may be delivered (true when no view is open).
  static bool pointerMayReach(const GameObject* object);
  static void reset();
};

}  // namespace eng
