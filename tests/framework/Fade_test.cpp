// The fade panel: timing of a Tween transition and the progress displays.

#include "tests/framework/FrameworkFixture.h"

#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "framework/ServiceFade.h"
#include "BuildPaths.h"

using fbtest::FrameworkTest;
using namespace Zell;

// A frame-by-frame watch notes the first moment of three events: the panel fully opaque, the new
// scene active and the transition over. With 0.5 s per fade, cover comes at about 0.5 s, the load
// after it, and the end about 0.5 s after the load.
TEST_F(FrameworkTest, ATweenTransitionFadesOutLoadsAndFadesBackIn) {
  start([](eng::EngineConfig& c) {
    c.asset_roots.push_back(FB_GENERATED_ASSETS);
    c.asset_roots.push_back(FB_SOURCE_ASSETS);
  });
  ASSERT_TRUE(settleOn("MainMenu"));
  ASSERT_TRUE(ServiceFade::agent) << "the fade panel comes from the FadeScreen template";
  const double t0 = eng::Time::unscaledTime();
  SceneLoader::SwitchToScene(Scenes::ChoosBithday, TransitionMethod::Tween, 0.5f);
  auto* group = ServiceFade::agent->fade_group.get();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(ServiceFade::agent->gameObject()->activeSelf());

  // -1 means not seen yet, so each time is written once, on the first frame its condition holds.
  // The 200 frames, over 3 s at 60 a second, bound the wait if the transition never ends.
  double covered_at = -1, loaded_at = -1, done_at = -1;
  bool displays_shown = false;
  for (int frame = 0; frame < 200 && done_at < 0; ++frame) {
    game->step();
    double t = eng::Time::unscaledTime() - t0;
    if (covered_at < 0 && group->alpha() >= 1.0f) covered_at = t;
    if (loaded_at < 0 && SceneLoader::IsSceneActive("ChoosBithday")) loaded_at = t;
    if (!ServiceFade::agent->children.empty() && ServiceFade::agent->children[0]->activeSelf()) displays_shown = true;
    if (!SceneLoader::in_transition()) done_at = t;
  }
  EXPECT_NEAR(covered_at, 0.5, 0.05);
  // Strictly greater: a scene that became active in the very frame the panel turned opaque would
  // fail here.
  EXPECT_GT(loaded_at, covered_at);
  EXPECT_NEAR(done_at - loaded_at, 0.5, 0.1) << "in_transition clears only after the fade back";
  EXPECT_TRUE(displays_shown) << "the progress displays show once loading has begun";
  EXPECT_FALSE(ServiceFade::agent->gameObject()->activeSelf()) << "a transparent panel hides itself";
}

TEST(LoadingPercentTest, OneDecimal) {
  EXPECT_EQ(LoadingPercent::Format(0.01f), "1.0%");
  EXPECT_EQ(LoadingPercent::Format(0.456f), "45.6%");
  EXPECT_EQ(LoadingPercent::Format(1.0f), "100.0%");
}
