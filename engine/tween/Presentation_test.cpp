/*
 * Checks presentation tweens and animation clips against real components in a running engine
 * session. Each test builds its objects, starts the motion, advances whole frames with run() and
 * then reads the components back. Times are chosen just at or past a loop end or a key, so the
 * frame counts matter to the expectations.
 */
#include "engine/tween/Presentation.h"

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/testing/PresentationFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace {

using namespace eng;
using namespace eng::tween;

// Sprites have to be written before the session starts, and ASSERT_TRUE stops a test whose engine
// didn't come up.
class PresentationMotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.writeSprite("Sprites/Test/a", 4, 4, 0xFFFF0000, 0xFFFF0000);
    session_.writeSprite("Sprites/Test/b", 4, 4, 0xFF00FF00, 0xFF00FF00);
    ASSERT_TRUE(session_.start());
  }
  static void run(double s) {
    // Counts 60 steps to the second and rounds to the nearest: 0.5 gives 30 steps and 0.55 gives
    // 33.
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) Engine::step();
  }
  eng::testing::PresentationSession session_{320, 180, "motion"};
};

TEST_F(PresentationMotionTest, ColourAlphaSliderCameraAndAnchorTweens) {
  auto* sprite = GameObject::create("Glow")->addComponent<SpriteRenderer>();
  sprite->setColor({1, 0.5f, 0.5f, 0});
  // Two Yoyo loops of half a second: alpha rises to 1 in the first and returns to 0 in the second.
  fade(sprite, 1, 0.5f).ease(Ease::Linear).loops(2, LoopType::Yoyo);

  GameObject* panel = GameObject::create("Panel");
  auto* rect = panel->addComponent<ui::RectTransform>();
  auto* image = panel->addComponent<ui::Image>();
  auto* group = panel->addComponent<ui::CanvasGroup>();
  color(image, Color(0, 0, 1, 1), 0.5f);
  fade(group, 0.2f, 0.5f);
  // Set before the first step, so the tween, which reads its start at its first update, begins
  // from 1000.
  rect->setAnchoredPosition({0, 1000});
  anchorPosY(rect, 0, 0.5f).ease(Ease::OutElastic);

  auto* slider = GameObject::create("Meter")->addComponent<ui::Slider>();
  slider->setRange(0, 100);
  // Outside the slider's range, so a listener that was not called would show.
  float heard = -1;
  slider->onValueChanged().add([&](float v) { heard = v; });
  value(slider, 60, 0.5f);

  auto* camera = GameObject::create("Main Camera")->addComponent<Camera>();
  orthoSize(camera, 3, 0.5f).ease(Ease::InOutSine);

  run(0.5);
  // Near the turn of the loops one frame moves alpha by 1/30, about 0.033, so the tolerance covers
  // a frame either way.
  EXPECT_NEAR(sprite->color().a, 1, 0.05f);
  EXPECT_EQ(sprite->color().r, 1);
  EXPECT_EQ(image->color(), Color(0, 0, 1, 1));
  EXPECT_FLOAT_EQ(group->alpha(), 0.2f);
  EXPECT_EQ(rect->anchoredPosition(), Vec2(0, 0));
  EXPECT_EQ(slider->value(), 60);
  EXPECT_EQ(heard, 60);
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 3);
  // 63 steps in total, a little past the 60 that the two loops take.
  run(0.55);
  EXPECT_EQ(sprite->color().a, 0);  // back again
  EXPECT_EQ(sprite->color().g, 0.5f);

  // Missing components are refused with a log line.
  EXPECT_FALSE(fade(static_cast<SpriteRenderer*>(nullptr), 1, 1).valid());
}

TEST_F(PresentationMotionTest, ClipsSwapSpritesTintAndReorder) {
  GameObject* kid = GameObject::create("Kid");
  GameObject* mouth = GameObject::create("Mouth");
  // The curves name their object by the path "Mouth", looked up from the animator's object.
  mouth->setParent(kid, false);
  auto* renderer = mouth->addComponent<SpriteRenderer>();
  renderer->setColor({1, 1, 1, 1});
  auto ctrl = anim::AnimatorController::fromJson(nlohmann::json::parse(R"({"states": [{"name": "talk", "clip": {
      "length": 1, "loop": true, "curves": [
        {"path": "Mouth", "property": "sprite", "keys": [[0, "Test/a"], [0.5, "Test/b"]]},
        {"path": "Mouth", "property": "color", "keys": [[0, 1], [1, 0]]},
        {"path": "Mouth", "property": "sortingOrder", "interpolation": "step", "keys": [[0, 3], [0.5, 7]]},
        {"path": "Mouth", "property": "sortingLayer", "keys": [[0, "Layer_2"]]}]}}]})"),
                                                 "inline");
  ASSERT_NE(ctrl, nullptr);
  auto* animator = kid->addComponent<Animator>();
  animator->setController(ctrl);
  // Before the keys at 0.5, so the first sprite and order hold; alpha on its way from 1 to 0 over
  // one second is 0.75.
  run(0.25);
  ASSERT_NE(renderer->sprite(), nullptr);
  EXPECT_NE(renderer->sprite()->path().find("Test/a"), std::string::npos);
  EXPECT_EQ(renderer->sortingOrder(), 3);
  EXPECT_EQ(renderer->sortingLayerName(), "Layer_2");
  EXPECT_NEAR(renderer->color().a, 0.75f, 0.02f);  // one number: the alpha alone
  EXPECT_EQ(renderer->color().r, 1);
  // Now at 0.75 of the clip, past the second keys.
  run(0.5);
  EXPECT_NE(renderer->sprite()->path().find("Test/b"), std::string::npos);
  EXPECT_EQ(renderer->sortingOrder(), 7);
}

}  // namespace
