#pragma once
// The way to the publisher's host application: methods called on its current activity through the
// engine's Android bridge, and the messages it sends back to scene objects by name.
//
// On a phone the activity is the Android activity that embeds the game; on the desktop it is the
// bridge's stand-in (DesktopHost.h). The bridge records every call in the trace
// ("host": class, method, args). Replies come through eng::android::Messages, which delivers them
// on the main thread at the start of the next frame, and only to the (object, method) pairs that are
// registered: ("AD", "CallBack") always, and the reply method of each publisher control once it has
// registered with the host. Anything else is logged and dropped.

#include <stdexcept>
#include <string>
#include <vector>

namespace publisher {

// No host runs the game: there is no Java side or no current activity.
class HostUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HostBridge {
 public:
  // Obtains the current activity and calls `method` on it with the text arguments. The references
  // taken are released on every path. Throws HostUnavailable without a host and
  // eng::android::JavaException when the host lacks the method or fails.
  static void Call(const std::string& method, const std::vector<std::string>& args = {});

  // The host may send `method` to the object named `object` (a reply).
  static void ExpectReply(const std::string& object, const std::string& method);
};

}  // namespace publisher
