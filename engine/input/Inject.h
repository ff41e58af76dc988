#pragma once
// Input injection for tests and the scripted child. Everything goes through the same calls as the
// window backend (eng::Input::feed*, eng::Application::feed*), so the engine cannot tell injected
// input from real input.
//
// Injected actions play one after another, one step per frame: the first step of an action is
// seen by the next frame after the call (or after the previous action's last step), each later
// step by the frame after that. Between Engine::step() calls, for example:
//   eng::inject::tap("Bed");          // next frame: pressed on the bed; the frame after: released
//   game.step(3);
//   eng::inject::dragWorld({{-2, 0, 0}, {2, 0, 0}}, 10);  // press, 10 frames of moves, release
// Every tap is written to the trace as "tap" with the object's name and the world point.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"

namespace eng::inject {

// Raw pointer steps (one frame each).
void press(Vec2 screen);
void move(Vec2 screen);
void release(Vec2 screen);
void pressWorld(Vec3 world);
void moveWorld(Vec3 world);
void releaseWorld(Vec3 world);

// Press, hold for `hold_frames` frames (at least 1), release, at one point.
void tapScreen(Vec2 screen, int hold_frames = 1);
// The same, traced under the given name (a user-interface element, which picking does not see).
void tapScreenNamed(Vec2 screen, std::string name, int hold_frames = 1);
void tapWorld(Vec3 world, int hold_frames = 1);
// Taps the active object with this name at the centre of its 2D collider (else of its 3D box
// collider, else at its position), placed on screen through picking::worldToScreen. False, logged
// and nothing injected when there is no such object.
bool tap(std::string_view object_name, int hold_frames = 1);
bool tap(const GameObject* object, int hold_frames = 1);
// Where tap() would touch the object, in screen pixels.
Vec2 tapPoint(const GameObject& object);

// Press at the first point, move through the path with `frames_per_segment` moves per segment,
// release at the last point.
void dragScreen(const std::vector<Vec2>& path, int frames_per_segment = 5);
void dragWorld(const std::vector<Vec3>& path, int frames_per_segment = 5);

void key(Key k);

// Writes the "tap" trace event of a press at `screen` that did not come through injection (the
// window's mouse or finger), named by what the press would pick.
void traceTap(Vec2 screen);
void pause(bool paused);
void focus(bool focused);
// Waits this many frames before the next injected step.
void idle(int frames);

// Steps not yet handed to the engine.
bool busy();
std::size_t pendingSteps();
void clear();  // drops the steps not yet handed over
void reset();  // forgets everything (engine start and stop)

// Called by the engine at the end of every frame: hands over the step for the next frame.
void pump();

}  // namespace eng::inject
