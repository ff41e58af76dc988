#pragma once
// The publisher's host application as the game sees it: methods called on its current activity,
// and messages it sends back to scene objects by name.
//
// On a phone the host is the Android activity that embeds the game; elsewhere a desktop stand-in
// (DesktopHost.h) plays its part. Everything the game asks of the host goes through
// HostBridge::Call, which records the call in the trace ("host": method, args) before the activity
// sees it. Whatever the host sends back goes through HostMessages, which delivers it on the main
// thread in the next frame, and only to the receivers the game expects; anything else is logged
// and dropped.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace publisher {

// Raised by the bridge or by the host. The game's callers catch and drop them.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// No host runs the game (no activity installed).
class HostUnavailable : public HostError {
 public:
  using HostError::HostError;
};
// The host has no method of that name.
class HostMethodMissing : public HostError {
 public:
  using HostError::HostError;
};

// One call on the host's current activity. Implementations throw HostMethodMissing for a method
// they do not have, and HostError (or anything else) when the host fails.
class HostActivity {
 public:
  virtual ~HostActivity() = default;
  virtual void call(const std::string& method, const std::vector<std::string>& args) = 0;
};

class HostBridge {
 public:
  // The activity the game runs in; throws HostUnavailable when none is installed.
  static std::shared_ptr<HostActivity> CurrentActivity();
  // Installs (or, with nullptr, removes) the activity. The desktop stand-in is installed when the
  // engine starts.
  static void Install(std::shared_ptr<HostActivity> activity);
  static bool HasActivity();

  // Records the call in the trace, obtains the current activity and calls `method` on it with the
  // text arguments. The reference to the activity is released on every path; whatever the bridge
  // or the host throws reaches the caller.
  static void Call(const std::string& method, const std::vector<std::string>& args = {});

  static void Reset();
};

// Messages from the host to scene objects ("object", "method", one text value).
class HostMessages {
 public:
  static constexpr const char* kAdObject = "AD";
  static constexpr const char* kCallBack = "CallBack";

  // Any thread. The message is delivered on the main thread at the start of the next frame.
  static void Send(std::string object, std::string method, std::string value = {});
  // The host may answer `method` on the object named `object` (the publisher buttons register
  // their reply methods this way). ("AD", "CallBack") is always expected.
  static void ExpectReply(const std::string& object, const std::string& method);
  static bool IsExpected(const std::string& object, const std::string& method);

  // Delivers the queued messages (the engine does this once per frame, at frame start).
  // Returns how many reached a receiver.
  static int Deliver();
  static std::size_t QueuedCount();
  static void Reset();
};

}  // namespace publisher
