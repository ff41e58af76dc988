/*
 * Polls a shared key list once a frame and passes each key that went down to the registered
 * handlers. The agent needs both a key and a handler to have work, so removing the last of either
 * disables it, and the add methods enable it again.
 */
#include "framework/pause/KeyListener.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"

namespace Zell {

namespace {
FB_ENGINE_MODULE(eng::EngineModule{"KeyListener", 41, [](const eng::EngineConfig&) { KeyListener::Reset(); },
                                   [] { KeyListener::Reset(); }});
}  // namespace

eng::EventToken KeyListener::AddOnKeyPressed(Handler handler) {
  CheckAgent();
  eng::EventToken token = on_key_pressed.add(std::move(handler));
  if (agent) agent->setEnabled(true);
  return token;
}

void KeyListener::RemoveOnKeyPressed(eng::EventToken token) {
  on_key_pressed.remove(token);
  if (on_key_pressed.empty() && agent) agent->setEnabled(false);
}

eng::EventToken KeyListener::AddKey(eng::Key key, Handler on_pressed) {
  // Covers a list emptied by RemoveKey, which left the agent off: it restarts only if a handler,
  // new or old, is there to be told.
  if (keys_to_check.empty() && agent && (on_pressed || !on_key_pressed.empty())) agent->setEnabled(true);
  if (std::find(keys_to_check.begin(), keys_to_check.end(), key) == keys_to_check.end()) keys_to_check.push_back(key);
  if (on_pressed) return AddOnKeyPressed(std::move(on_pressed));
  return 0;
}

void KeyListener::RemoveKey(eng::Key key) {
  std::erase(keys_to_check, key);
  if (keys_to_check.empty() && agent) agent->setEnabled(false);
}

void KeyListener::Reset() {
  keys_to_check = {KeyCode::Escape};
  on_key_pressed.clear();
}

void KeyListener::update() {
  if (!isAgent()) return;
  // A copy, because a handler may call AddKey or RemoveKey, which would invalidate the iteration
  // over the shared list.
  const std::vector<eng::Key> keys = keys_to_check;
  for (eng::Key key : keys)
    if (eng::Input::keyDown(key)) on_key_pressed.invoke(key);
}

}  // namespace Zell

FB_COMPONENT(Zell::KeyListener, "KeyListener") {}
