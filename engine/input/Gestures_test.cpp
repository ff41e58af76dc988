// Touch gestures through real headless frames: picking order, UI blocking, the drag threshold and
// component subscriptions.

#include <gtest/gtest.h>

#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/input/Gestures.h"
#include "engine/input/Picking.h"
#include "engine/input/TestScene.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

using eng::GameObject;
using eng::GestureType;
using eng::TouchEvent;
using eng::Vec2;
using eng::Vec3;
namespace gestures = eng::gestures;
namespace picking = eng::picking;

using eng::testing::spot;

namespace {

const char* typeName(GestureType t) {
  switch (t) {
    case GestureType::TouchStart: return "start";
    case GestureType::TouchHeld: return "held";
    case GestureType::TouchEnd: return "end";
    case GestureType::DragStart: return "dragstart";
    case GestureType::Drag: return "drag";
    case GestureType::DragEnd: return "dragend";
  }
  return "?";
}

// Collects every gesture as "type:picked", leaving out the held frames unless asked.
struct Recorder {
  std::vector<std::string> log;
  // Holds every event, held ones included, so a test can look at fields the log does not carry.
  std::vector<TouchEvent> events;
  gestures::Token token;
  explicit Recorder(bool with_held = false) {
    token = gestures::subscribeAll([this, with_held](const TouchEvent& e) {
      events.push_back(e);
      if (e.type == GestureType::TouchHeld && !with_held) return;
      log.push_back(std::string(typeName(e.type)) + ":" + e.pickedName);
    });
  }
  // The subscription has no owner and its handler captures this, so it must go before the recorder
  // does.
  ~Recorder() { gestures::unsubscribe(token); }
};

Vec2 screenOf(Vec3 world) { return picking::worldToScreen(world); }

class GesturesTest : public ::testing::Test {
 protected:
  // A fixture member outlives the locals of a test body, so a Recorder can still unsubscribe when
  // it is destroyed.
  eng::testing::HeadlessGame game{eng::testing::sceneOptions()};
  // Press and release fall in two successive frames. The first gives TouchStart and the second
  // TouchEnd, with no TouchHeld: the press frame is left out, and the release has ended the touch
  // before the hold check.
  void tapRaw(Vec2 screen) {
    eng::Input::feedPointerDown(screen);
    game.step();
    eng::Input::feedPointerUp(screen);
    game.step();
  }
};

// A component that subscribes in onEnable and does nothing on disable.
class TapCounter : public eng::Component {
 public:
  int taps = 0;
  int enables = 0;

 protected:
  void onEnable() override {
    ++enables;
    // Every enable subscribes from this same line, so the new subscription replaces one that the
    // sweep has not dropped yet.
    gestures::onTouchStart(this, [this](const TouchEvent& e) {
      // While enabled, the handler hears every touch start in the world, wherever it lands, so it
      // has to check that its own object was picked.
      if (e.picks(gameObject())) ++taps;
    });
  }
};

}  // namespace

TEST_F(GesturesTest, PickingPrefersSortingLayerThenOrderThenCameraDistanceThenCentre) {
  ASSERT_TRUE(game.ok());
  std::map<std::string, picking::SortKey> keys;
  picking::setSortKeyProvider([&](const GameObject& g) {
    auto it = keys.find(g.name());
    return it == keys.end() ? picking::SortKey{} : it->second;
  });
  struct Item {
    std::string name;
    Vec3 at;
    picking::SortKey key;
    int layer = 0;
  };
  struct Case {
    const char* what;
    std::vector<Item> items;
    Vec3 touch;
    std::uint32_t mask;
    std::string expected;
  };
  // Each key is a sorting layer, then an order. In the first case Cake's layer 2 beats Table's
  // layer 1 although Table has order 50 against 0. In the fourth, the touch at 0.2 is 0.1 from
  // Right's centre and 0.5 from Left's. Ghost would win on its key of 9, 9 but sits on the layer
  // that the mask leaves out.
  const std::vector<Case> cases = {
      {"higher sorting layer beats a higher order",
       {{"Table", {0, 0, 0}, {1, 50}}, {"Cake", {0.2f, 0, 0}, {2, 0}}},
       {0.1f, 0, 0}, eng::kAllLayers, "Cake"},
      {"same layer: higher order wins",
       {{"Plate", {0, 0, 0}, {1, 3}}, {"Cup", {0.3f, 0, 0}, {1, 7}}, {"Napkin", {0, 0.2f, 0}, {1, 5}}},
       {0.1f, 0.1f, 0}, eng::kAllLayers, "Cup"},
      {"same key: nearer the camera (lower z) wins",
       {{"Far", {0, 0, 2}, {}}, {"Near", {0.4f, 0, -1}, {}}},
       {0.2f, 0, 0}, eng::kAllLayers, "Near"},
      {"same key and z: the closer centre wins",
       {{"Left", {-0.3f, 0, 0}, {}}, {"Right", {0.3f, 0, 0}, {}}},
       {0.2f, 0, 0}, eng::kAllLayers, "Right"},
      {"the pick mask leaves out a layer",
       {{"Ghost", {0, 0, 0}, {9, 9}, 7}, {"Floor", {0, 0, 0}, {0, 0}}},
       {0, 0, 0}, ~eng::layerBit(7), "Floor"},
      {"nothing under the finger", {{"Alone", {3, 3, 0}, {}}}, {-3, -3, 0}, eng::kAllLayers, ""},
  };
  for (auto& c : cases) {
    std::vector<GameObject*> made;
    keys.clear();
    for (auto& item : c.items) {
      GameObject* g = spot(item.name, item.at, 1.0f);
      g->setLayer(item.layer);
      keys[item.name] = item.key;
      made.push_back(g);
    }
    picking::setPickMask(c.mask);
    Recorder rec;
    tapRaw(screenOf(c.touch));
    ASSERT_EQ(rec.log.size(), 2u) << c.what;
    EXPECT_EQ(rec.log[0], "start:" + c.expected) << c.what;
    EXPECT_EQ(rec.log[1], "end:" + c.expected) << c.what;
    GameObject* picked = rec.events[0].pickedObject();
    EXPECT_EQ(picked ? picked->name() : "", c.expected) << c.what;
    EXPECT_NEAR(rec.events[0].world.x, c.touch.x, 0.01f) << c.what;
    EXPECT_NEAR(rec.events[0].world.y, c.touch.y, 0.01f) << c.what;
    // Destroyed at once, so that no collider of this case is left to be picked in the next one.
    for (GameObject* g : made) GameObject::destroyImmediate(g);
    picking::setPickMask(eng::kAllLayers);
  }
}

TEST_F(GesturesTest, UiUnderThePointerBlocksTheWholeTouch) {
  ASSERT_TRUE(game.ok());
  spot("Door", {0, 0, 0}, 20);  // covers the whole view
  // A panel over the left quarter of the screen.
  picking::setUiBlocker([](Vec2 s) { return s.x < 320; });
  Recorder rec(true);

  // Starts on the panel, then drags into the world: nothing at all.
  eng::Input::feedPointerDown({100, 300});
  game.step();
  for (float x : {200.f, 400.f, 600.f}) {
    eng::Input::feedPointerMove({x, 300});
    game.step();
  }
  eng::Input::feedPointerUp({600, 300});
  game.step();
  EXPECT_TRUE(rec.events.empty());
  EXPECT_FALSE(gestures::touching());

  // Starts in the world and ends over the panel: a whole touch.
  eng::Input::feedPointerDown({600, 300});
  game.step();
  eng::Input::feedPointerMove({100, 300});
  game.step();
  eng::Input::feedPointerUp({100, 300});
  game.step();
  // The blocker is asked only on the press, so moving onto the panel does not cut the touch short.
  // The one move covers 500 pixels and yields a DragStart but no Drag, since its position is
  // already reported; the held event of the same frame follows.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"start:Door", "dragstart:Door", "held:Door", "dragend:Door",
                                                "end:Door"}));

  // Without the hook the panel area is world again.
  picking::setUiBlocker(nullptr);
  rec.log.clear();
  tapRaw({100, 300});
  EXPECT_EQ(rec.log, (std::vector<std::string>{"start:Door", "end:Door"}));
}

TEST_F(GesturesTest, DragStartsOnlyPastTheThreshold) {
  ASSERT_TRUE(game.ok());
  spot("Balloon", {0, 0, 0}, 2);
  const Vec2 origin = screenOf({0, 0, 0});
  struct Case {
    float threshold;
    std::vector<Vec2> moves;  // one per frame, relative to the press
    std::vector<std::string> expected;
  };
  // In the third case 6, 8.5 is about 10.4 pixels from the press and starts the drag; the repeated
  // 20, 8.5 has no movement to report, so only two Drags follow. In the fourth, 29 stays under the
  // threshold of 30 and 31 passes it.
  const std::vector<Case> cases = {
      {10, {{3, 0}, {6, 0}, {0, 9}}, {"start:Balloon", "end:Balloon"}},
      {10, {{10, 0}}, {"start:Balloon", "end:Balloon"}},  // exactly at the threshold: not yet
      {10,
       {{6, 0}, {6, 8.5f}, {20, 8.5f}, {20, 8.5f}, {40, 0}},
       {"start:Balloon", "dragstart:Balloon", "drag:Balloon", "drag:Balloon", "dragend:Balloon", "end:Balloon"}},
      {30, {{20, 0}, {29, 0}, {31, 0}}, {"start:Balloon", "dragstart:Balloon", "dragend:Balloon", "end:Balloon"}},
  };
  for (auto& c : cases) {
    gestures::setDragThreshold(c.threshold);
    Recorder rec;
    eng::Input::feedPointerDown(origin);
    game.step();
    for (Vec2 m : c.moves) {
      eng::Input::feedPointerMove(origin + m);
      game.step();
    }
    eng::Input::feedPointerUp(origin + c.moves.back());
    game.step();
    EXPECT_EQ(rec.log, c.expected) << "threshold " << c.threshold << ", " << c.moves.size() << " moves";
  }
  // The loop leaves 30 behind, while the checks below rely on 15 pixels being enough to start a
  // drag.
  gestures::setDragThreshold(gestures::kDefaultDragThreshold);

  // Drag events report where the finger is and how far it went since the last one.
  Recorder rec;
  eng::Input::feedPointerDown(origin);
  game.step();
  eng::Input::feedPointerMove(origin + Vec2{15, 0});
  eng::Input::feedPointerMove(origin + Vec2{25, 0});  // two moves in one frame: one drag event
  // The move to 15 passes the threshold and emits DragStart at once; the move to 25 only marks a
  // pending Drag, sent once the frame's events are done, with a delta of 10.
  game.step();
  eng::Input::feedPointerMove(origin + Vec2{25, 40});
  game.step();
  eng::Input::feedPointerUp(origin + Vec2{25, 40});
  game.step();
  std::vector<TouchEvent> drags;
  for (auto& e : rec.events)
    if (e.type == GestureType::DragStart || e.type == GestureType::Drag) drags.push_back(e);
  ASSERT_EQ(drags.size(), 3u);
  EXPECT_EQ(drags[0].screen, origin + Vec2(15, 0));
  EXPECT_EQ(drags[1].screen, origin + Vec2(25, 0));
  EXPECT_EQ(drags[1].deltaScreen, Vec2(10, 0));
  EXPECT_EQ(drags[2].deltaScreen, Vec2(0, 40));
  EXPECT_EQ(drags[2].startScreen, origin);
  // The balloon stays the picked object even when the finger has left it; `under` follows the finger.
  spot("Wall", {0, 100 * 10.8f / 720, 0}, 0.5f);  // 100 pixels above the balloon's centre
  rec.events.clear();
  eng::Input::feedPointerDown(origin);
  game.step();
  // 100 pixels are 1.5 world units, which puts the finger on the Wall's centre.
  eng::Input::feedPointerMove(origin + Vec2{0, 100});
  game.step();
  eng::Input::feedPointerUp(origin + Vec2{0, 100});
  game.step();
  ASSERT_FALSE(rec.events.empty());
  // The last event is TouchEnd: the picked name was stored at the press, while the object under
  // the pointer is looked up afresh for each event after the start.
  EXPECT_EQ(rec.events.back().pickedName, "Balloon");
  ASSERT_TRUE(rec.events.back().under);
  EXPECT_EQ(rec.events.back().under->name(), "Wall");
}

TEST_F(GesturesTest, ComponentSubscriptionsFollowEnableDisableAndDestroy) {
  ASSERT_TRUE(game.ok());
  GameObject* bed = spot("Bed", {0, 0, 0}, 2);
  auto* counter = bed->addComponent<TapCounter>();
  const Vec2 at = screenOf({0, 0, 0});

  tapRaw(at);
  EXPECT_EQ(counter->taps, 1);

  // The next update sweeps the subscription away, so a later enable has to make a new one, which
  // onEnable does.
  counter->setEnabled(false);
  tapRaw(at);
  EXPECT_EQ(counter->taps, 1);

  // Disabled and enabled again between two frames: still exactly one call per tap.
  counter->setEnabled(true);
  counter->setEnabled(false);
  counter->setEnabled(true);
  // One call came when the component was added and two from the lines above; the repeated
  // subscription still leaves a single entry.
  EXPECT_EQ(counter->enables, 3);
  tapRaw(at);
  EXPECT_EQ(counter->taps, 2);
  EXPECT_EQ(gestures::subscriptionCount(), 1u);

  // Deactivating the object works like disabling.
  bed->setActive(false);
  GameObject* floor = spot("Floor", {0, 0, 1}, 4);  // behind the bed
  tapRaw(at);
  EXPECT_EQ(counter->taps, 2);
  bed->setActive(true);
  tapRaw(at);
  EXPECT_EQ(counter->taps, 3);

  // A handler may destroy its own object; later frames call nobody.
  auto* other = floor->addComponent<TapCounter>();
  // The floor lies behind the bed and is not picked by the tap below, but its handlers still run
  // for that touch; this one destroys its own owner's object while the event is being delivered.
  gestures::onTouchEnd(other, [other](const TouchEvent&) { GameObject::destroy(other->gameObject()); });
  tapRaw(at);
  EXPECT_EQ(counter->taps, 4);
  game.step();
  // Both subscriptions of the floor's counter, for start and end, are swept with it; the bed's
  // remains.
  EXPECT_EQ(gestures::subscriptionCount(), 1u);
  GameObject::destroy(bed);
  game.step();
  tapRaw(at);
  EXPECT_EQ(gestures::subscriptionCount(), 0u);
}

TEST_F(GesturesTest, HeldComesEveryFrameAfterTheStartUntilTheEnd) {
  ASSERT_TRUE(game.ok());
  spot("Spoon", {0, 0, 0}, 2);
  Recorder rec(true);
  eng::Input::feedPointerDown(screenOf({0, 0, 0}));
  // Four frames give one start and three held events, as the press frame has no hold; the release
  // frame gives only the end.
  game.step(4);
  eng::Input::feedPointerUp(screenOf({0, 0, 0}));
  game.step(3);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"start:Spoon", "held:Spoon", "held:Spoon", "held:Spoon",
                                                "end:Spoon"}));
  EXPECT_GT(rec.events.back().duration, 0.04);

  // A press and release inside one frame is a touch without held frames; a second press without a
  // release ends the first touch before starting the next.
  rec.log.clear();
  eng::Input::feedPointerDown(screenOf({0, 0, 0}));
  eng::Input::feedPointerUp(screenOf({0, 0, 0}));
  eng::Input::feedPointerDown(screenOf({5, 5, 0}));
  game.step();
  eng::Input::feedPointerDown(screenOf({0, 0, 0}));
  game.step();
  // The press at 5, 5 misses the spoon, so its start and end carry no name. The next press ends
  // that touch at its last known position, and because the new touch starts in this same frame, no
  // held event is logged.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"start:Spoon", "end:Spoon", "start:", "end:", "start:Spoon"}));
}

TEST_F(GesturesTest, WithoutHooksRenderersAndTheMainCameraDecide) {
  ASSERT_TRUE(game.ok());
  GameObject* cam = GameObject::create("Main Camera");
  cam->setTag("MainCamera");
  // The camera is centred on x 10 rather than the origin, so correct world points show that the
  // main camera is in use.
  cam->transform().setPosition({10, 0, -10});
  cam->addComponent<eng::Camera>()->setOrthographicSize(4);

  GameObject* table = spot("Table", {10, 0, 0}, 2);
  auto* table_r = table->addComponent<eng::SpriteRenderer>();
  table_r->setSortingOrder(10);
  GameObject* cake = spot("Cake", {10.3f, 0, 0}, 1);
  // The renderer that counts may sit on a child of the collider's object (the prop's art).
  GameObject* art = GameObject::create("CakeArt");
  art->setParent(cake, false);
  art->addComponent<eng::SpriteRenderer>()->setSortingLayerName("Layer_1");

  Recorder rec;
  Vec2 at = picking::worldToScreen({10.1f, 0.1f, 0});
  // An orthographic size of 4 shows 8 units over 720 pixels, 90 per unit; 10.1 is 0.1 right of the
  // camera, hence 640 + 9 = 649.
  EXPECT_NEAR(at.x, 640 + 0.1f * 720 / 8.0f, 0.01f);
  tapRaw(at);
  ASSERT_EQ(rec.log.size(), 2u);
  EXPECT_EQ(rec.log[0], "start:Cake");
  EXPECT_NEAR(rec.events[0].world.x, 10.1f, 1e-3f);
  EXPECT_NEAR(rec.events[0].world.y, 0.1f, 1e-3f);

  // Same layer: the order decides.
  art->getComponent<eng::SpriteRenderer>()->setSortingLayerName("Default");
  rec.log.clear();
  tapRaw(at);
  EXPECT_EQ(rec.log[0], "start:Table");
}

TEST_F(GesturesTest, ByDefaultAButtonOnACanvasTakesTheTouch) {
  ASSERT_TRUE(game.ok());
  spot("Room", {0, 0, 0}, 30);  // the world fills the view
  // No blocker hook is set in this test, so the canvas itself has to stop the touch; the room
  // behind would otherwise be picked.
  GameObject* canvas = GameObject::create("Canvas");
  canvas->addComponent<eng::ui::RectTransform>();
  canvas->addComponent<eng::ui::Canvas>();
  canvas->addComponent<eng::ui::GraphicRaycaster>();
  GameObject* button = GameObject::create("PauseButton");
  button->setParent(canvas, false);
  auto* rt = button->addComponent<eng::ui::RectTransform>();
  // With both anchors in the middle, the 200 by 200 button lies around the centre of the 1280 by
  // 720 screen; 100, 100 is well outside it.
  rt->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rt->setSizeDelta({200, 200});
  button->addComponent<eng::ui::Image>();
  int clicks = 0;
  button->addComponent<eng::ui::Button>()->onClick().add([&] { ++clicks; });
  game.step();

  Recorder rec;
  tapRaw({640, 360});  // on the button
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(rec.log.empty());
  tapRaw({100, 100});  // beside it
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"start:Room", "end:Room"}));
}
