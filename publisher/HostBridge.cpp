#include "publisher/HostBridge.h"

#include "engine/android/AndroidBridge.h"
#include "engine/core/Engine.h"

namespace publisher {

namespace {

// The rewarded-video report is always expected. The bridge forgets its receivers when it starts
// (order 30), so this registers after it in every session.
FB_ENGINE_MODULE(eng::EngineModule{"PublisherHostBridge", 40,
                                   [](const eng::EngineConfig&) { HostBridge::ExpectReply("AD", "CallBack"); }, nullptr});

}  // namespace

void HostBridge::Call(const std::string& method, const std::vector<std::string>& args) {
  eng::android::JavaObjectRef activity = eng::android::currentActivity();
  if (!activity) throw HostUnavailable("no host application runs this game");
  eng::android::Args boxed;
  boxed.reserve(args.size());
  for (const auto& a : args) boxed.emplace_back(a);
  activity->call(method, boxed);
}

void HostBridge::ExpectReply(const std::string& object, const std::string& method) {
  eng::android::Messages::registerReceiver(object, method);
}

}  // namespace publisher
