#pragma once
// The promoted apps on screen.
//   - PromoUI: a panel holding the promoted apps in a shuffled, weight-biased display order (each app
//     once, heavier apps with extra entries); hidden until its first order is stored, then an
//     external-link view (static: it yields to other panels).
//   - PromoAnimatedUI: the same panel with a strip of icons that moves endlessly through a mask; a
//     swipe flings it faster or backwards, after which it eases back to its normal speed; each icon
//     that wraps round is bound to the next app of the order.
//   - MovableObject / MovableIcon: the moving strip (the template item, its clones, the wrap);
//     PromoButton: one icon (a tap opens the app's store page, behind the parent gate);
//     RotatableObject: a decoration that turns with the strip's speed; OpenPublishserAccount: a
//     button to the publisher's store page (behind the parent gate).
// New apps that arrive after the panel showed its list join the shown list (the order is made again
// over all of them).
//
// Scene files (see assets/scenes/MainMenu.json, object "PromoPanel"):
//   {"type": "PromoAnimatedUI", "max_buttons_to_show": 10, "scroller": {"ref": "..."}, ...}
//   {"type": "MovableIcon", "direction": "Horizontal", "obj": {"ref": ".../Item"}, "mask": {"ref": ".../Mask"}}
//   {"type": "PromoButton"} on each item, with an Image and a Button bound to PromoButton.Action

#include <string>
#include <vector>

#include "engagement/ExternalLinksManager.h"
#include "engagement/PromoModule.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Zell::Engagement {

class PromoButton;

class PromoUI : public eng::Component, public IExternalLinkView {
 public:
  int max_buttons_to_show = 10;
  float duplicates_portion = 0.25f;
  std::vector<PackageData> items;
  std::vector<int> items_order;
  eng::Handle<eng::ui::CanvasGroup> canvas_group;
  bool is_active = false;
  std::vector<PackageData> items_queue;
  bool reorder_busy = false;

  bool IsStatic() const override { return true; }
  void Show(bool param) override;
  virtual void CreateLink();
  virtual void DestroyLink();
  virtual void OnPackageReceived(const PackageData& data);
  virtual void RefreshUI();

  // The display order for these apps (each index once, then the extra entries), shuffled.
  static std::vector<int> MakeOrder(const std::vector<PackageData>& apps, float duplicates_portion,
                                    std::mt19937& random);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  void receive(std::vector<PackageData> apps);  // the queue steps (a) to (c)
  void processQueue();
  eng::Routine reorder(std::vector<PackageData> apps);

 private:
  eng::EventToken package_token_ = 0;
};

class PromoAnimatedUI : public PromoUI, public eng::ui::PointerHandler {
 public:
  float scroll_inertia = 0.3f;
  float swipe_threshold = 20;
  float max_swipe_forse = 10;
  float scroll_acceleration = 15;
  float scroll_speed = 25;
  eng::Vec2 touch_pos{0, 0};
  bool focus = false;
  float my_time_scale = 1;
  bool use_swipe = true;
  eng::Handle<eng::ui::RectTransform> scroller;
  std::vector<eng::Component*> movable_objects;  // the IMovable children (kept as components)
  int head = 0;
  int tail = -1;
  float saved_speed = 0;

  void OnPackageReceived(const PackageData& data) override;
  void RefreshUI() override;
  void OnItemRepositioned(PromoButton* item, int total);
  // After a new order: every bound icon shows the app of its position in it.
  void RebindIcons();

  bool handlesDown() const override { return true; }
  bool handlesDrag() const override { return true; }
  void onPointerDown(const eng::ui::PointerEventData& e) override;
  void onPointerUp(const eng::ui::PointerEventData& e) override;
  void onBeginDrag(const eng::ui::PointerEventData& e) override;
  void onDrag(const eng::ui::PointerEventData& e) override { OnDrag(e); }
  void onEndDrag(const eng::ui::PointerEventData& e) override;
  void OnPointerDown(const eng::ui::PointerEventData& e);
  void OnDrag(const eng::ui::PointerEventData& e);
  void OnPointerUp(const eng::ui::PointerEventData& e);
  // A swipe to this point of the scroller's rectangle (local units).
  void ProcessSwipe(eng::Vec2 point);

 protected:
  void awake() override;
  void update() override;

 private:
  eng::Vec2 localPoint(const eng::ui::PointerEventData& e) const;
  bool pressed_here_ = false;  // the press reached the panel (not an icon's button)
  float pointFormula(eng::Vec2 p) const;
};

class IMovable {
 public:
  virtual ~IMovable() = default;
  virtual void SetSpeed(float speed) = 0;
};

enum class Directions { Horizontal = 0, Vertical = 1 };

class MovableObject : public eng::Component, public IMovable {
 public:
  Directions direction = Directions::Horizontal;
  eng::Handle<eng::ui::RectTransform> obj;
  eng::Handle<eng::ui::RectTransform> mask;
  std::vector<eng::Handle<eng::ui::RectTransform>> items_to_move;
  float speed = 0;
  float acceleration = 1;

  static constexpr int bottom_left_corner = 0;
  static constexpr int top_left_corner = 1;
  static constexpr int top_right_corner = 2;
  static constexpr int bottom_right_corner = 3;

  void SetSpeed(float s) override { speed = s; }

 protected:
  void start() override;
  void update() override;
  virtual void OnItemRepositioned(eng::ui::RectTransform* item);
  // Along the movement axis, in world units of the canvas.
  float lengthOf(const eng::ui::RectTransform& r) const;
};

class MovableIcon : public MovableObject {
 public:
  std::vector<eng::Handle<PromoButton>> icons;
  eng::Handle<PromoAnimatedUI> promo_animator;
  // The template is stretched to the mask's length plus its cross size, so that an item spans the
  // window; off, items keep their size and enough of them are made to fill the window without a gap.
  bool stretch_template = true;

 protected:
  void awake() override;
  void start() override;
  void OnItemRepositioned(eng::ui::RectTransform* item) override;

 private:
  void collectButtons();
};

// Takes the tap itself (clones of the strip's template keep their own target).
class PromoButton : public eng::Component, public eng::ui::PointerHandler {
 public:
  int item_index = -1;
  std::string app_bundle, app_alias, app_name;
  eng::Handle<eng::ui::Text> label;
  eng::Handle<eng::ui::Image> img;

  PromoButton() = default;
  // A copy (a clone of the strip's template) starts unbound.
  PromoButton(const PromoButton& o) : Component(o), PointerHandler(o), label(o.label), img(o.img) {}

  void Init(const PackageData& data, int index);
  int GetIndex() const { return item_index; }
  const std::string& GetAppBundle() const { return app_bundle; }
  // Opens the app's store page, once a grown-up has held the parent gate.
  void Action();
  bool handlesClick() const override { return true; }
  void onPointerClick(const eng::ui::PointerEventData&) override { Action(); }
};

class RotatableObject : public eng::Component, public IMovable {
 public:
  eng::Handle<eng::ui::RectTransform> rect;
  float speed = 0;
  float acceleration = 1;
  float rotate_per_frame = 0;  // degrees about z

  void SetSpeed(float s) override;

 protected:
  void awake() override;
  void update() override;
};

class OpenPublishserAccount : public eng::Component {
 public:
  void Action();
};

}  // namespace Zell::Engagement

FB_ENUM_NAMES(Zell::Engagement::Directions, {Zell::Engagement::Directions::Horizontal, "Horizontal"},
              {Zell::Engagement::Directions::Vertical, "Vertical"});
