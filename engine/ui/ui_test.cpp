/*
 * Tests the user interface through running sessions: layout, canvas scaling, layout groups,
 * pointer routing, scrolling, scene-file bindings and controls. Small helpers build canvases,
 * elements and buttons in code; a test then calls layoutAll to check world corners, or feeds
 * pointer input and calls Engine::step to check counters and values. A session has to be started
 * before objects are created in it. Pointer positions are screen pixels with the origin at the
 * lower left, so expected results can be worked out by hand from the session's size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/SceneFile.h"
#include "engine/render/testing/PresentationFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiSystem.h"

namespace eng::ui {

// A receiver for bindings made in scene files.
class UiTestReceiver : public Component {
 public:
  void hit(int v) { hits.push_back(v); }
  // Records -1 as a marker, so one list shows which methods ran and in what order.
  void ping() { hits.push_back(-1); }
  std::vector<int> hits;
};
// Registers the names that the scene-file test uses in its JSON; the bindings find the component
// and its methods through these strings.
FB_COMPONENT(UiTestReceiver, "UiTestReceiver") { r.method("Hit", &UiTestReceiver::hit).method("Ping", &UiTestReceiver::ping); }

namespace {

using eng::testing::PresentationSession;

// The raycaster is on by default because the routing tests need it: with it disabled, touches pass
// through the canvas.
GameObject* canvasObject(const char* name = "Canvas", int order = 0, bool raycaster = true) {
  GameObject* go = GameObject::create(name);
  go->addComponent<RectTransform>();
  auto* c = go->addComponent<Canvas>();
  c->setSortingOrder(order);
  if (raycaster) go->addComponent<GraphicRaycaster>();
  return go;
}

// The order of calls matters. The parent, pivot and anchors are set before the position, since
// setAnchoredPosition works out the anchor reference from them and writes the Transform. If the
// canvas has no size yet, the next layout moves the element by the change in reference, so the
// position asked for still holds.
GameObject* element(GameObject* parent, const char* name, Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) {
  GameObject* go = GameObject::create(name);
  go->setParent(parent, false);
  auto* rt = go->addComponent<RectTransform>();
  rt->setPivot(pivot);
  rt->setAnchors(amin, amax);
  rt->setSizeDelta(size);
  rt->setAnchoredPosition(pos);
  return go;
}

Button* button(GameObject* parent, const char* name, Vec2 pos, Vec2 size, int* clicks) {
  GameObject* go = element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
  go->addComponent<Image>();
  auto* b = go->addComponent<Button>();
  // The counter is captured as a pointer and must outlive the button's use. Passing null leaves
  // the button without a listener.
  if (clicks) b->onClick().add([clicks] { ++*clicks; });
  return b;
}

// Feeds press and release before a single step, so both are handled in the same frame. Tests that
// look at the pressed state feed them in separate steps instead.
void tap(Vec2 p) {
  Input::feedPointerDown(p);
  Input::feedPointerUp(p);
  Engine::step();
}

// ---------------------------------------------------------------- layout

TEST(RectTransformTest, LayoutTable) {
  PresentationSession session(800, 600, "rect");
  ASSERT_TRUE(session.start());
  GameObject* canvas = canvasObject();
  struct Case {
    const char* name;
    Vec2 amin, amax, pivot, pos, size;
    Vec2 ll, ur;  // expected world (screen) corners
  };
  // The canvas is 800 by 600 and its centre lies at (400, 300). For "stretch_inset" the width is
  // 800 - 20 = 780, centred, so x runs from 10 to 790. For "offset_pivot" the upper-right corner
  // is the pivot and lands at (420, 330); taking off the size of 40 by 60 gives (380, 270).
  const Case cases[] = {
      {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {350, 275}, {450, 325}},
      {"stretch_inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20}, {790, 580}},
      {"top_left", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}, {10, 540}, {110, 590}},
      {"bottom_right", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {30, 30}, {765, 5}, {795, 35}},
      {"band", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 100}, {0, 60}, {0, 370}, {800, 430}},
      {"right_half", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {400, 0}, {800, 600}},
      {"offset_pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}, {20, 30}, {40, 60}, {380, 270}, {420, 330}},
  };
  std::vector<RectTransform*> rts;
  for (const Case& c : cases)
    rts.push_back(element(canvas, c.name, c.amin, c.amax, c.pivot, c.pos, c.size)->getComponent<RectTransform>());
  layoutAll();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Index 0 is the lower-left corner and index 2 the upper-right, which together fix an
    // unrotated rectangle.
    auto corners = rts[i]->worldCorners();
    SCOPED_TRACE(cases[i].name);
    EXPECT_NEAR(corners[0].x, cases[i].ll.x, 1e-3f);
    EXPECT_NEAR(corners[0].y, cases[i].ll.y, 1e-3f);
    EXPECT_NEAR(corners[2].x, cases[i].ur.x, 1e-3f);
    EXPECT_NEAR(corners[2].y, cases[i].ur.y, 1e-3f);
    // After placement this is computed from the Transform and the anchor reference, so it checks
    // the round trip and not just the stored field.
    EXPECT_NEAR(rts[i]->anchoredPosition().x, cases[i].pos.x, 1e-4f);
    EXPECT_NEAR(rts[i]->anchoredPosition().y, cases[i].pos.y, 1e-4f);
  }

  // A child of a scaled, rotated parent follows it.
  GameObject* parent = element(canvas, "parent", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
  // Scaled by 2, the 200 by 100 parent covers 400 by 200 around (400, 300), so its upper-right
  // corner is at (600, 400). The child hangs from that corner by its own upper-right pivot, and
  // its 10 units become 20 pixels.
  parent->transform().setLocalScale({2, 2, 1});
  GameObject* child = element(parent, "child", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10});
  layoutAll();
  auto c = child->getComponent<RectTransform>()->worldCorners();
  EXPECT_NEAR(c[2].x, 400 + 200, 1e-3f);  // the parent's upper-right corner
  EXPECT_NEAR(c[2].y, 300 + 100, 1e-3f);
  EXPECT_NEAR(c[0].x, 600 - 20, 1e-3f);
  parent->transform().setLocalEulerAngles({0, 0, 90});
  // No layout runs in between: corners come straight from the Transform chain. A quarter turn
  // takes the corner offset (200, 100) to (-100, 200), which is (300, 500) on the screen.
  c = child->getComponent<RectTransform>()->worldCorners();
  EXPECT_NEAR(c[2].x, 400 - 100, 1e-2f);
  EXPECT_NEAR(c[2].y, 300 + 200, 1e-2f);

  // A new screen size: anchored positions stay, stretched rectangles follow the screen.
  Screen::setSize(1000, 500);
  layoutAll();
  // Index 4 is "band" and index 2 is "top_left". The band's centre is now 250 + 100 and its lower
  // edge 30 below that, at 320; the top-left element stays 10 below the new top of 500, at 490.
  auto band = rts[4]->worldCorners();
  EXPECT_NEAR(band[2].x, 1000, 1e-3f);
  EXPECT_NEAR(band[0].y, 250 + 100 - 30, 1e-3f);
  auto tl = rts[2]->worldCorners();
  EXPECT_NEAR(tl[1].x, 10, 1e-3f);
  EXPECT_NEAR(tl[1].y, 490, 1e-3f);
  // Moving the transform moves the anchored position with it.
  rts[0]->transform().setLocalPosition({15, -5, 0});
  // Centre anchors give a reference of (0, 0) here, so the anchored position equals the local
  // position.
  EXPECT_NEAR(rts[0]->anchoredPosition().x, 15, 1e-4f);
  EXPECT_NEAR(rts[0]->anchoredPosition().y, -5, 1e-4f);
}

TEST(CanvasScalerTest, ScaleTable) {
  struct Case {
    const char* name;
    ScaleMode mode;
    ScreenMatchMode match;
    float match_value;
    Vec2 screen;
    float expected;
  };
  // At 1024 by 768 against 1920 by 1080 the width ratio is about 0.533 and the height ratio about
  // 0.711. Expand takes the smaller and Shrink the larger; a match of 0 takes the width, 1 the
  // height, and 0.5 their geometric mean, about 0.616. The constant mode ignores the screen.
  const Case cases[] = {
      {"expand_16x9", ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, {1280, 720}, 2.0f / 3},
      {"expand_4x3", ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, {1024, 768}, 1024.0f / 1920},
      {"expand_19_5x9", ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, {2340, 1080}, 1.0f},
      {"shrink_4x3", ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, {1024, 768}, 768.0f / 1080},
      {"match_width", ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, {1024, 768}, 1024.0f / 1920},
      {"match_height", ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, {1024, 768}, 768.0f / 1080},
      {"match_half", ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0.5f, {1024, 768},
       std::sqrt((1024.0f / 1920) * (768.0f / 1080))},
      {"constant", ScaleMode::ConstantPixelSize, ScreenMatchMode::Expand, 0, {1024, 768}, 2},
  };
  for (const Case& c : cases) {
    // The scaler stands alone, without an object or a session, because computeScale needs just its
    // fields and the screen size passed in.
    CanvasScaler s;
    s.ui_scale_mode = c.mode;
    s.screen_match_mode = c.match;
    s.match_width_or_height = c.match_value;
    s.reference_resolution = {1920, 1080};
    s.constant_scale_factor = 2;
    EXPECT_NEAR(s.computeScale(c.screen), c.expected, 1e-4f) << c.name;
  }

  // Placed on a canvas: the root rectangle is the screen in reference units; a stretched child covers it.
  PresentationSession session(1024, 768, "scaler");
  ASSERT_TRUE(session.start());
  GameObject* canvas = canvasObject();
  auto* scaler = canvas->addComponent<CanvasScaler>();
  scaler->ui_scale_mode = ScaleMode::ScaleWithScreenSize;
  scaler->screen_match_mode = ScreenMatchMode::Expand;
  scaler->reference_resolution = {1920, 1080};
  GameObject* full = element(canvas, "full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  GameObject* box = element(canvas, "box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {192, 108});
  layoutAll();
  EXPECT_NEAR(canvas->getComponent<Canvas>()->scaleFactor(), 1024.0f / 1920, 1e-5f);
  Vec2 root = canvas->getComponent<RectTransform>()->size();
  EXPECT_NEAR(root.x, 1920, 1e-2f);
  // The scale is 1024 / 1920, so the height in canvas units is 768 / 0.533 = 1440. Expand keeps
  // the full reference width and adds height beyond 1080.
  EXPECT_NEAR(root.y, 768 * 1920.0f / 1024, 1e-2f);
  auto fc = full->getComponent<RectTransform>()->worldCorners();
  EXPECT_NEAR(fc[0].x, 0, 1e-2f);
  EXPECT_NEAR(fc[2].x, 1024, 1e-2f);
  EXPECT_NEAR(fc[2].y, 768, 1e-2f);
  auto bc = box->getComponent<RectTransform>()->worldCorners();
  // World corners are in pixels, so 192 canvas units come out as 102.4.
  EXPECT_NEAR(bc[2].x - bc[0].x, 192 * 1024.0f / 1920, 1e-2f);
}

TEST(LayoutGroupTest, HorizontalAndVerticalPlacement) {
  PresentationSession session(800, 600, "layout");
  ASSERT_TRUE(session.start());
  GameObject* canvas = canvasObject();
  // Bar: 300x100 with its lower-left corner at (100, 100).
  GameObject* bar = element(canvas, "bar", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {300, 100});
  auto* h = bar->addComponent<HorizontalLayoutGroup>();
  h->padding = {10, 10, 5, 5};
  // Padding is listed as left, right, top, bottom.
  h->spacing = 4;
  h->child_control_width = true;
  h->child_control_height = true;
  std::vector<RectTransform*> kids;
  for (int i = 0; i < 3; ++i)
    kids.push_back(element(bar, "k", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10})->getComponent<RectTransform>());
  GameObject* hidden = element(bar, "hidden", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
  // Hidden children must take no share: counting this one would give (300 - 20 - 12) / 4 = 67
  // instead of the expected width.
  hidden->setActive(false);
  layoutAll();
  // The bar's width less 20 of padding and two gaps of 4 leaves 272, shared by three children:
  // about 90.67 each. Their left edges are then 110, about 204.67 and about 299.33.
  float w = (300 - 20 - 8) / 3.0f;
  for (int i = 0; i < 3; ++i) {
    auto c = kids[static_cast<std::size_t>(i)]->worldCorners();
    EXPECT_NEAR(c[0].x, 110 + i * (w + 4), 1e-3f) << i;
    EXPECT_NEAR(c[2].x - c[0].x, w, 1e-3f);
    // Controlled height fills the bar, which spans 100 to 200, less 5 of padding at either end.
    EXPECT_NEAR(c[0].y, 105, 1e-3f);
    EXPECT_NEAR(c[2].y, 195, 1e-3f);
  }

  // Column: children keep their sizes, stacked from the top, centred across.
  GameObject* col = element(canvas, "col", {0, 0}, {0, 0}, {0, 0}, {500, 100}, {200, 300});
  auto* v = col->addComponent<VerticalLayoutGroup>();
  v->spacing = 10;
  v->padding = {0, 0, 20, 0};
  v->child_alignment = text::Align::UpperCenter;
  // Both expand flags are on by default and are turned off here, so that free space is not shared
  // out and the stack stays packed at the top.
  v->child_force_expand_height = false;
  v->child_force_expand_width = false;
  auto* a = element(col, "a", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 20})->getComponent<RectTransform>();
  auto* b = element(col, "b", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 40})->getComponent<RectTransform>();
  layoutAll();
  auto ca = a->worldCorners(), cb = b->worldCorners();
  // The column covers x 500 to 700 and y 100 to 400. With 20 of top padding "a" starts at 380, and
  // its 50 width is centred by (200 - 50) / 2 = 75. "b" follows below the height of 20 and the gap
  // of 10, at 350.
  EXPECT_NEAR(ca[1].y, 400 - 20, 1e-3f);
  EXPECT_NEAR(ca[1].x, 500 + 75, 1e-3f);
  EXPECT_NEAR(cb[1].y, 400 - 20 - 20 - 10, 1e-3f);
  EXPECT_NEAR(cb[2].x - cb[0].x, 80, 1e-3f);
}

// ---------------------------------------------------------------- routing

class RoutingTest : public ::testing::Test {
 protected:
  // The screen is 400 by 300 with its centre at (200, 150). A therefore covers x 150 to 250 and B
  // x 200 to 300, both with y from 100 to 200, so they overlap between x 200 and 250. The tap
  // positions in the tests of this fixture rely on these numbers.
  void SetUp() override {
    ASSERT_TRUE(session_.start());
    canvas_ = canvasObject();
    // A at the centre, B overlapping its right half and drawn above it (later sibling).
    a_ = button(canvas_, "A", {0, 0}, {100, 100}, &clicks_a_);
    b_ = button(canvas_, "B", {50, 0}, {100, 100}, &clicks_b_);
  }
  PresentationSession session_{400, 300, "routing"};
  GameObject* canvas_ = nullptr;
  Button *a_ = nullptr, *b_ = nullptr;
  int clicks_a_ = 0, clicks_b_ = 0;
};

TEST_F(RoutingTest, TopmostElementGetsTheClick) {
  // x 225 lies in the overlap, where the later sibling wins; x 160 is left of B and reaches A.
  tap({225, 150});  // overlap
  EXPECT_EQ(clicks_a_, 0);
  EXPECT_EQ(clicks_b_, 1);
  tap({160, 150});  // A only
  EXPECT_EQ(clicks_a_, 1);
  EXPECT_EQ(clicks_b_, 1);
  tap({10, 10});  // nothing
  EXPECT_EQ(clicks_a_ + clicks_b_, 2);
  // Asks about positions directly, without feeding any input.
  EXPECT_TRUE(pointerOverUI({225, 150}));
  EXPECT_FALSE(pointerOverUI({10, 10}));

  // Released elsewhere: no click. Released back over the same button: a click.
  Input::feedPointerDown({160, 150});
  // The press gets a step of its own, so that capture and the pressed look can be checked before
  // the release arrives.
  Engine::step();
  EXPECT_TRUE(pointerCapturedByUI());
  EXPECT_TRUE(a_->isPressed());
  Input::feedPointerUp({10, 10});
  Engine::step();
  EXPECT_EQ(clicks_a_, 1);
  EXPECT_FALSE(a_->isPressed());

  // A canvas with a higher sorting order is above, whatever the hierarchy.
  GameObject* top = canvasObject("Top", 5);
  int clicks_top = 0;
  button(top, "T", {0, 0}, {40, 40}, &clicks_top);
  // The new button covers 180 to 220 across and lies over A and B at this point. Their unchanged
  // counters show that one touch goes to a single button.
  tap({200, 150});
  EXPECT_EQ(clicks_top, 1);
  EXPECT_EQ(clicks_a_, 1);
  EXPECT_EQ(clicks_b_, 1);
}

TEST_F(RoutingTest, DisabledRaycasterBlockersGroupsAndInteractable) {
  // A disabled raycaster lets every touch through.
  canvas_->getComponent<GraphicRaycaster>()->setEnabled(false);
  tap({160, 150});
  EXPECT_EQ(clicks_a_, 0);
  EXPECT_FALSE(pointerOverUI({160, 150}));
  canvas_->getComponent<GraphicRaycaster>()->setEnabled(true);

  // A full-screen blocker above the buttons takes the touch (and reports UI under the pointer).
  GameObject* blocker = element(canvas_, "Blocker", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // A fully transparent colour still blocks, since the hit test does not depend on what is
  // visible.
  blocker->addComponent<Image>()->setColor(Color::clear());
  tap({160, 150});
  EXPECT_EQ(clicks_a_, 0);
  // This corner was free of user interface before; the stretched blocker now covers it.
  EXPECT_TRUE(pointerOverUI({10, 10}));
  // A canvas group that does not block raycasts makes the blocker transparent to touches.
  auto* group = blocker->addComponent<CanvasGroup>();
  // A is a sibling of the blocker and outside its group, so it still receives the touch that the
  // blocker lets through.
  group->blocks_raycasts = false;
  tap({160, 150});
  EXPECT_EQ(clicks_a_, 1);
  // A graphic that is not a raycast target does not block either.
  group->blocks_raycasts = true;
  // Blocking by the group was restored first, so the raycast target flag alone lets this touch
  // through.
  blocker->getComponent<Image>()->setRaycastTarget(false);
  tap({160, 150});
  EXPECT_EQ(clicks_a_, 2);
  // Taken out of the way, so that the checks below concern A itself.
  blocker->setActive(false);

  // Not interactable: the touch is taken but nothing happens.
  a_->setInteractable(false);
  tap({160, 150});
  EXPECT_EQ(clicks_a_, 2);
  // Still reported as user interface: a button that is not interactable takes the touch instead of
  // passing it to what lies beneath.
  EXPECT_TRUE(pointerOverUI({160, 150}));
  a_->setInteractable(true);
  auto* ag = a_->gameObject()->addComponent<CanvasGroup>();
  // The button's own flag is on again at this point, so the group alone must be what stops the
  // click.
  ag->interactable = false;
  tap({160, 150});
  EXPECT_EQ(clicks_a_, 2);
  ag->interactable = true;
  tap({160, 150});
  EXPECT_EQ(clicks_a_, 3);
}

TEST_F(RoutingTest, DraggingAScrollListCancelsTheClickAndMovesTheContent) {
  // The fixture's buttons would share the area with the list, so they are switched off.
  a_->gameObject()->setActive(false);
  b_->gameObject()->setActive(false);
  // A 200x100 view at the centre with a 200x400 content column of buttons.
  GameObject* view = element(canvas_, "View", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
  view->addComponent<Image>();
  view->addComponent<RectMask>();
  auto* scroll = view->addComponent<ScrollRect>();
  // Anchored along the view's top edge with a top pivot, the content spans y -200 to 200 while the
  // view shows 100 to 200. That leaves a scroll range of 400 - 100 = 300.
  GameObject* content = element(view, "Content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 400});
  scroll->content = content->getComponent<RectTransform>();
  scroll->horizontal = false;
  scroll->movement_type = MovementType::Clamped;
  // Without inertia, and with hard limits, the content rests exactly where the drag left it, so
  // positions can be compared after one step.
  scroll->inertia = false;
  int item_clicks = 0;
  GameObject* item = element(content, "Item", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {200, 50});
  item->addComponent<Image>();
  item->addComponent<Button>()->onClick().add([&] { ++item_clicks; });
  // Starts 300 below the content's top, at screen y -150 to -100, so it comes into view after
  // scrolling the full range.
  GameObject* low = element(content, "Low", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -300}, {200, 50});
  low->addComponent<Image>();
  int low_clicks = 0;
  low->addComponent<Button>()->onClick().add([&] { ++low_clicks; });
  // Runs a frame first, so that layout has placed the list before it is measured and touched.
  Engine::step();
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);

  tap({200, 190});  // the item at the top of the view
  EXPECT_EQ(item_clicks, 1);
  // Outside the view the content is clipped: no touch reaches the hidden part.
  EXPECT_FALSE(pointerOverUI({200, 60}));

  Input::feedPointerDown({200, 190});
  // Two moves make the drag start on the way and continue. Content follows from the press
  // position, so the full 50 pixels count, including the part before the drag was recognised.
  Input::feedPointerMove({200, 215});
  Input::feedPointerMove({200, 240});
  Input::feedPointerUp({200, 240});
  Engine::step();
  EXPECT_EQ(item_clicks, 1) << "a drag is not a click";
  EXPECT_NEAR(content->getComponent<RectTransform>()->anchoredPosition().y, 50, 1e-3f);
  // The top is 1, and 50 of the range of 300 have been used, which leaves about 0.833.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 50.0f / 300, 1e-3f);

  // Clamped: dragging far beyond the end stops at the end.
  Input::feedPointerDown({200, 150});
  Input::feedPointerMove({200, 400});
  Input::feedPointerMove({200, 900});
  Input::feedPointerUp({200, 900});
  Engine::step();
  // The pointer travels 750 but just 250 of the range remains, so the content stops with its lower
  // edge on the view's.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-3f);
  // The content's top is now at 500, which puts "Low" at y 150 to 200.
  tap({200, 160});  // "Low" is now in view
  EXPECT_EQ(low_clicks, 1);
  scroll->setVerticalNormalizedPosition(1);
  // Checked without a step in between, because the setter moves the content at once.
  EXPECT_NEAR(content->getComponent<RectTransform>()->anchoredPosition().y, 0, 1e-3f);
}

TEST_F(RoutingTest, SceneFileBindingsCallComponentMethods) {
  // The button's click list holds four bindings to the receiver, run in order: Hit with 7, Ping,
  // SetActive with false, and one naming the component "Nope", which the receiver does not have.
  // The rectangles give no anchors and so use the centred defaults.
  nlohmann::json tree = {
      {"name", "Panel"},
      {"components", {{{"type", "RectTransform"}, {"sizeDelta", {40, 40}}, {"anchoredPosition", {-150, -100}}}}},
      {"children",
       {{{"name", "Receiver"}, {"components", {{{"type", "UiTestReceiver"}}}}},
        {{"name", "Go"},
         {"components",
          {{{"type", "RectTransform"}, {"sizeDelta", {40, 40}}},
           {{"type", "Image"}, {"color", "#FF0000"}},
           {{"type", "Button"},
            {"onClick",
             {{{"target", {{"ref", "Panel/Receiver"}}}, {"component", "UiTestReceiver"}, {"method", "Hit"}, {"arg", 7}},
              {{"target", {{"ref", "Panel/Receiver"}}}, {"component", "UiTestReceiver"}, {"method", "Ping"}},
              {{"target", {{"ref", "Panel/Receiver"}}}, {"component", "GameObject"}, {"method", "SetActive"}, {"arg", false}},
              {{"target", {{"ref", "Panel/Receiver"}}}, {"component", "Nope"}, {"method", "Hit"}}}}}}}}}}};
  Template t("UI/Panel", tree);
  GameObject* panel = SceneFileLoader::instantiate(t, canvas_);
  ASSERT_NE(panel, nullptr);
  auto* receiver = panel->find("Receiver")->getComponent<UiTestReceiver>();
  ASSERT_NE(receiver, nullptr);
  // The panel is offset by (-150, -100) from the centre at (200, 150), which puts its button at
  // (50, 50), away from A and B.
  tap({50, 50});
  // The exact list proves the order and the passed argument, and that the binding to "Nope" added
  // nothing.
  EXPECT_EQ(receiver->hits, (std::vector<int>{7, -1}));
  EXPECT_FALSE(receiver->gameObject()->activeSelf());
}

TEST(ControlsTest, ToggleGroupAndSlider) {
  PresentationSession session(400, 300, "controls");
  ASSERT_TRUE(session.start());
  GameObject* canvas = canvasObject();
  GameObject* gg = element(canvas, "Group", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
  auto* group = gg->addComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<int> changes(3, 0);
  for (int i = 0; i < 3; ++i) {
    // The centres are at x 100, 200 and 300, with y 150, so a tap at (300, 150) hits the third
    // toggle.
    GameObject* go = element(canvas, "T", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-100.0f + 100 * i, 0}, {50, 50});
    go->addComponent<Image>();
    GameObject* check = element(go, "Check", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 20});
    auto* mark = check->addComponent<Image>();
    auto* t = go->addComponent<Toggle>();
    t->graphic = mark;
    // The first toggle is switched on silently and before its listener is added, so the counters
    // start from zero.
    t->setIsOnWithoutNotify(i == 0);
    t->setGroup(group);
    t->onValueChanged().add([&changes, i](bool) { ++changes[static_cast<std::size_t>(i)]; });
    toggles.push_back(t);
  }
  tap({300, 150});  // the third
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[2]->isOn());
  EXPECT_TRUE(toggles[2]->graphic->enabled());
  EXPECT_FALSE(toggles[0]->graphic->enabled());
  // Switching the third on makes the group switch the first off, and both report it. The middle
  // one was off already and stays silent.
  EXPECT_EQ(changes, (std::vector<int>{1, 0, 1}));
  tap({300, 150});  // the only one on stays on without allow-switch-off
  EXPECT_TRUE(toggles[2]->isOn());
  group->allow_switch_off = true;
  tap({300, 150});
  // The same tap now switches the last one off, because the group allows having none on.
  EXPECT_FALSE(group->anyTogglesOn());

  // Slider 0..10 whole numbers across a 200-wide track at the bottom of the screen.
  GameObject* sgo = element(canvas, "Slider", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 20}, {200, 20});
  sgo->addComponent<Image>();
  GameObject* area = element(sgo, "Fill Area", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // With both anchors at x 0 and no size delta the fill starts with no width. The slider widens it
  // by moving the right anchor.
  GameObject* fill = element(area, "Fill", {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  fill->addComponent<Image>();
  auto* slider = sgo->addComponent<Slider>();
  slider->fill_rect = fill->getComponent<RectTransform>();
  slider->setRange(0, 10);
  slider->whole_numbers = true;
  float reported = -1;
  slider->onValueChanged().add([&](float v) { reported = v; });
  // Values are limited to the range and then reported as stored, so the listener sees 10 and not
  // 13. In whole-number mode 3.4 becomes 3.
  slider->setValue(13);
  EXPECT_EQ(slider->value(), 10);
  EXPECT_EQ(reported, 10);
  slider->setValue(-2);
  EXPECT_EQ(slider->value(), 0);
  slider->setValue(3.4f);
  EXPECT_EQ(slider->value(), 3);
  EXPECT_NEAR(fill->getComponent<RectTransform>()->anchorMax().x, 0.3f, 1e-5f);
  layoutAll();
  auto fc = fill->getComponent<RectTransform>()->worldCorners();
  // The right anchor at 0.3 of a track 200 wide gives 60.
  EXPECT_NEAR(fc[2].x - fc[0].x, 60, 1e-3f);
  // Pressing and dragging on the track sets the value from the pointer.
  Input::feedPointerDown({100 + 150, 30});
  // Stepped before the release, to show that the press alone already sets the value.
  Engine::step();
  EXPECT_EQ(slider->value(), 8);  // 0.75 of 10, rounded
  Input::feedPointerMove({100 + 20, 30});
  Input::feedPointerMove({100 + 10, 30});
  Input::feedPointerUp({100 + 10, 30});
  Engine::step();
  // The last position is 10 of 200 along the track, 0.05 of the range: 0.5, which rounds up to 1.
  EXPECT_EQ(slider->value(), 1);
}

}  // namespace
}  // namespace eng::ui
