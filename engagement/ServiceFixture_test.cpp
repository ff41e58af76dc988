// The service tests' hook: runs after the stand-ins are rebuilt (order 30) and before the start-up
// routines, so a test can make a plug-in missing or answer differently from the first call on.
#include "engagement/ServiceFixture.h"

namespace {
FB_ENGINE_MODULE(eng::EngineModule{"service-test-before-startup", 31,
                                   [](const eng::EngineConfig&) {
                                     if (servicetest::beforeStartup()) servicetest::beforeStartup()();
                                   },
                                   nullptr});
}  // namespace
