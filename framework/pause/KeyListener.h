#pragma once
// The back-key listener: while enabled, its agent checks every frame each key of `keys_to_check`
// (in order) and reports each one pressed in that frame to the `on_key_pressed` handlers. The agent
// is created on first use on the service container and is enabled only while there is something
// to report.

#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Input.h"
#include "framework/AgentObject.h"

namespace Zell {

// Key codes as the listener knows them. The device's back key is reported as Escape (on the desktop
// the Escape key is the back key).
namespace KeyCode {
inline constexpr eng::Key Escape = eng::Key::Back;
}

class KeyListener : public AgentObject<KeyListener> {
 public:
  static constexpr const char* kQualifiedName = "Zell.KeyListener";
  using Handler = std::function<void(eng::Key)>;

  static inline std::vector<eng::Key> keys_to_check{KeyCode::Escape};
  static inline eng::Event<eng::Key> on_key_pressed;

  // Makes sure the agent exists, adds the handler and enables the agent.
  static eng::EventToken AddOnKeyPressed(Handler handler);
  // Removes the handler; with no handler left the agent is disabled.
  static void RemoveOnKeyPressed(eng::EventToken token);
  // Adds `key` (once); with a handler, adds it as AddOnKeyPressed does and returns its token (else 0).
  static eng::EventToken AddKey(eng::Key key, Handler on_pressed = nullptr);
  // Removes `key`; with the list empty the agent is disabled.
  static void RemoveKey(eng::Key key);

  static bool agentEnabled() { return agent && agent->enabled(); }
  // Engine shut-down: the key list back to Escape alone, no handlers.
  static void Reset();

 protected:
  void update() override;
};

}  // namespace Zell
