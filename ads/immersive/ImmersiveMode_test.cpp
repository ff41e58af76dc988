#include "ads/immersive/ImmersiveModeEnabler.h"

#include "engagement/ServiceFixture.h"
#include "engine/input/Inject.h"
#include "engine/platform/Platform.h"

namespace {

using Zell::ADS::ImmersiveModeEnabler;
using servicetest::ServiceTest;
namespace standins = eng::android::standins;

constexpr const char* kClass = ImmersiveModeEnabler::plugin_class_name;

class Immersive : public ServiceTest {
 protected:
  void TearDown() override {
    eng::inject::clear();
    ServiceTest::TearDown();
  }
  void focus(bool f) {
    eng::inject::focus(f);
    // Steps the game so that the injected change reaches the enabler before the caller checks the
    // result.
    game->step(2);
  }
  void pause(bool p) {
    eng::inject::pause(p);
    game->step(2);
  }
};

TEST_F(Immersive, SwitchedOnAtStartOnTheUiThreadAndAgainOnFocusWhenNotPaused) {
  start();
  EXPECT_TRUE(standins::immersive().enabled);
  EXPECT_EQ(standins::immersive().applied, 1);
  EXPECT_EQ(calls(kClass, "EnableImmersiveMode").size(), 1u);
  EXPECT_EQ(calls(eng::android::kActivityClass, "runOnUiThread").size(), 1u);

  focus(false);
  focus(true);
  // One from the start and one from this focus gain; losing the focus adds none.
  EXPECT_EQ(standins::immersive().applied, 2);
  EXPECT_EQ(calls(kClass, "ImmersiveModeFromCache").size(), 1u);

  // Focus regained while paused does nothing; the next gain after the pause has ended does.
  pause(true);
  focus(false);
  focus(true);
  EXPECT_EQ(standins::immersive().applied, 2);
  pause(false);
  // Ending the pause applies nothing by itself, since OnPause just stores the state; a new focus
  // gain is needed to reach 3.
  focus(false);
  focus(true);
  EXPECT_EQ(standins::immersive().applied, 3);
  EXPECT_EQ(calls(kClass, "ImmersiveModeFromCache").size(), 2u);
}

TEST_F(Immersive, WithoutThePlugInFocusChangesDoNothing) {
  start(nullptr, [] { eng::android::StandIns::setMissing(kClass); });
  EXPECT_FALSE(ImmersiveModeEnabler::javaObj());
  // The activity is fetched before the class is looked up, so it is set even though the plug-in
  // object is not.
  EXPECT_TRUE(ImmersiveModeEnabler::activity());
  focus(false);
  focus(true);
  EXPECT_TRUE(calls(kClass, "ImmersiveModeFromCache").empty());
  EXPECT_TRUE(calls(eng::android::kActivityClass, "runOnUiThread").empty());
  // A class that is not found is a quiet return and not an exception, so nothing is logged.
  EXPECT_EQ(countLog("ImmersiveModeEnabler"), 0);
}

TEST_F(Immersive, AThrowingPlugInIsLoggedAndTheGameRunsOn) {
  start(nullptr, [] { eng::android::StandIns::setThrowing(kClass, "EnableImmersiveMode", "java.lang.IllegalStateException"); });
  EXPECT_FALSE(standins::immersive().enabled);
  EXPECT_EQ(countLog("ImmersiveModeEnabler: EnableImmersiveMode failed"), 1);
  focus(false);
  focus(true);  // the kept object is asked to apply its (empty) mode: no harm
  // The object was stored before the failing call, so a focus gain still reaches it.
  EXPECT_EQ(calls(kClass, "ImmersiveModeFromCache").size(), 1u);
}

TEST_F(Immersive, WithoutAJavaSideNothingIsCalled) {
  // Must come before start(), because the start-up routine asks for a Java side just once.
  eng::Platform::overridePlatform(eng::RuntimePlatform::WindowsPlayer);
  start();
  EXPECT_FALSE(ImmersiveModeEnabler::javaObj());
  focus(false);
  focus(true);
  EXPECT_TRUE(calls(kClass, "instance").empty());
  EXPECT_TRUE(calls(kClass, "ImmersiveModeFromCache").empty());
}

}  // namespace
