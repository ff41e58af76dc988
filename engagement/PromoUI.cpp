/*
 * Shows the apps that PromoModule delivers as tappable promo buttons, either on a plain panel or
 * on an endlessly moving strip. Arrivals are queued, merged with the apps already shown and
 * shuffled by the reorder routine into items_order, whose entries are indices into items. The
 * animated panel turns touches into a speed for its moving parts; when a strip item wraps around,
 * the strip reports it and the panel binds the next app, using a head and tail window over
 * items_order. A tap passes through ParentGate before the store opens.
 */
#include "engagement/PromoUI.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engagement/ParentGate.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Controls.h"
#include "framework/Services.h"

namespace Zell::Engagement {

namespace {

// Only direct children are switched, and only those whose own flag differs. The panel's object
// stays active, so its component can show the children again later.
void setChildrenActive(eng::GameObject& go, bool active) {
  for (std::size_t i = 0; i < go.childCount(); ++i)
    if (eng::GameObject* child = go.child(i); child && child->activeSelf() != active) child->setActive(active);
}

float signOf(float v) { return v < 0 ? -1.0f : 1.0f; }  // the sign of 0 counts as +1

std::mt19937& displayRandom() {
  static std::mt19937 r;
  // Starting at the largest value makes the first call seed the generator. Later a frame count
  // below the remembered one, such as 3 after 500, means the counter has restarted.
  static std::uint64_t seeded_for = ~0ull;
  // Follow the engine's seeded source: a new session (new seed) gets a new sequence.
  if (eng::Time::frameCount() < seeded_for) r.seed(static_cast<std::mt19937::result_type>(eng::Random::next()));
  seeded_for = eng::Time::frameCount();
  return r;
}

// The rectangle's extent along an axis of `space` (the item's parent), from its world corners.
struct Extent {
  float lo, hi;
};
// Taking the minimum and maximum over all corners keeps lo at or below hi even for a rotated or
// mirrored rectangle. Without a parent the result is in world coordinates.
Extent extentIn(const eng::ui::RectTransform& r, const eng::Transform* space, int axis) {
  auto corners = r.worldCorners();
  float lo = 1e30f, hi = -1e30f;
  for (auto& c : corners) {
    eng::Vec3 p = space ? space->inverseTransformPoint(c) : c;
    float v = axis == 0 ? p.x : p.y;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

}  // namespace

// ================================================================ PromoUI

void PromoUI::awake() {
  // Every platform of this build is a mobile one or a desktop that stands where the editor stands,
  // so the panel never switches itself off here.
  canvas_group = gameObject()->getComponent<eng::ui::CanvasGroup>();
  if (!canvas_group) canvas_group = gameObject()->addComponent<eng::ui::CanvasGroup>();
  // The children stay hidden until there is something to show; CreateLink switches them on.
  setChildrenActive(*gameObject(), false);
}

void PromoUI::onEnable() {
  // The callback holds a handle and looks the panel up at each call, so it does nothing once the
  // panel can no longer be found.
  eng::Handle<PromoUI> self(this);
  package_token_ = PromoModule::OnPackageReceived.add([self](const PackageData& d) {
    if (PromoUI* p = self.get(); p && p->enabled() && p->gameObject()->activeInHierarchy()) p->OnPackageReceived(d);
  });
  // Subscribing covers later arrivals, and this call fetches the apps that are already there.
  // After a disable and enable the same apps still go through reorder, which restores the link
  // that onDisable took away.
  auto apps = PromoModule::GetPromoItems(max_buttons_to_show);
  if (!apps.empty()) receive(std::move(apps));
}

void PromoUI::onDisable() {
  PromoModule::OnPackageReceived.remove(package_token_);
  package_token_ = 0;
  DestroyLink();
}

void PromoUI::onDestroy() {
  PromoModule::OnPackageReceived.remove(package_token_);
  package_token_ = 0;
  // is_active pairs each AddLink with one DeleteLink, so the link is removed here only if
  // onDisable has not already done it.
  if (is_active) {
    ExternalLinksManager::DeleteLink(this);
    is_active = false;
  }
}

void PromoUI::Show(bool param) { setChildrenActive(*gameObject(), param); }

void PromoUI::CreateLink() {
  if (is_active) return;
  is_active = true;
  Show(true);
  ExternalLinksManager::AddLink(this);
}

// Only the link is withdrawn; the children keep their active state.
void PromoUI::DestroyLink() {
  if (!is_active) return;
  ExternalLinksManager::DeleteLink(this);
  is_active = false;
}

// An app already shown or waiting is ignored, so a repeated delivery does not reshuffle the panel.
// The bundle is what identifies an app.
void PromoUI::OnPackageReceived(const PackageData& data) {
  for (const auto& i : items)
    if (i.app_bundle == data.app_bundle) return;
  for (const auto& i : items_queue)
    if (i.app_bundle == data.app_bundle) return;
  receive({data});
}

void PromoUI::receive(std::vector<PackageData> apps) {
  // processQueue empties the queue whenever no reorder is running, so leftovers at this point mean
  // that rule was broken. They are logged and dropped.
  if (!reorder_busy && !items_queue.empty()) {
    eng::log::error("TryReorderItems: reorder_busy = False, but items_queue still has " +
                    std::to_string(items_queue.size()) + " items - clearing queue");
    items_queue.clear();
  }
  for (auto& a : apps) items_queue.push_back(std::move(a));
  processQueue();
}

void PromoUI::processQueue() {
  // While a reorder runs, arrivals simply wait in the queue; reorder calls this method again when
  // it is done.
  if (reorder_busy || items_queue.empty()) return;
  // New arrivals join the apps already shown.
  std::vector<PackageData> all = items;
  // Each entry is compared with the list as it grows, so duplicates within the queue are dropped
  // too.
  for (auto& q : items_queue)
    if (std::none_of(all.begin(), all.end(), [&](const PackageData& d) { return d.app_bundle == q.app_bundle; }))
      all.push_back(q);
  items_queue.clear();
  startSequence(reorder(std::move(all)));
}

// Lists every app once, adds extra copies by weight and shuffles the result. With weights 3 and 1
// and a portion of 1, b is 2: the first app gets 2 extra copies and the second 2/3, raised to 1,
// so the order holds 0 three times and 1 twice.
std::vector<int> PromoUI::MakeOrder(const std::vector<PackageData>& apps, float duplicates_portion,
                                    std::mt19937& random) {
  const int n = static_cast<int>(apps.size());
  std::vector<int> order;
  if (n == 0) return order;
  float m = 0;
  for (const auto& a : apps) m = std::max(m, a.app_weight);
  // b is the number of extra copies the heaviest app gets; the others get a share of it in
  // proportion to their weight.
  const int b = static_cast<int>(std::ceil(duplicates_portion * static_cast<float>(n)));
  for (int j = 0; j < n; ++j) order.push_back(j);
  for (int j = 0; j < n; ++j) {
    const float share = m > 0 ? apps[static_cast<std::size_t>(j)].app_weight / m * static_cast<float>(b) : 1.0f;
    // A portion of 0 gives b = 0 and no copies. That case must bypass std::clamp, which is
    // undefined when its upper bound is below its lower one.
    const int copies = b > 0 ? static_cast<int>(std::ceil(std::clamp(share, 1.0f, static_cast<float>(b)))) : 0;
    for (int c = 0; c < copies; ++c) order.push_back(j);
  }
  std::vector<int> shuffled = order;
  // Shuffles from the back: each place swaps with a random one at or before it, itself included,
  // which makes all arrangements equally likely.
  for (std::size_t i = shuffled.size(); i > 1; --i) {
    std::uniform_int_distribution<std::size_t> pick(0, i - 1);
    std::swap(shuffled[i - 1], shuffled[pick(random)]);
  }
  return shuffled;
}

eng::Routine PromoUI::reorder(std::vector<PackageData> apps) {
  reorder_busy = true;
  auto order = MakeOrder(apps, duplicates_portion, displayRandom());
  if (!apps.empty() && !order.empty()) {
    // items and items_order must change together because one indexes the other. The order was
    // computed above, while apps still held its contents.
    items = std::move(apps);
    items_order = std::move(order);
    if (PromoModule::debug) {
      std::string text = "<color=green>PromoUI: items_order</color>";
      for (std::size_t i = 0; i < items_order.size(); ++i)
        text += "\n" + std::to_string(i) + " " + items[static_cast<std::size_t>(items_order[i])].app_bundle;
      eng::log::warning(text);
    }
    RefreshUI();
  }
  // The flag stays set for another frame, so apps arriving meanwhile gather in the queue and are
  // merged in one go.
  co_await eng::wait::nextFrame();
  // The flag must be cleared before processQueue, which would otherwise return at once and leave
  // the queue waiting.
  reorder_busy = false;
  processQueue();
}

void PromoUI::RefreshUI() { CreateLink(); }

// ================================================================ PromoAnimatedUI

void PromoAnimatedUI::awake() {
  PromoUI::awake();
  // The strips and rotating parts are gathered only here; update and RebindIcons later pick what
  // they need by dynamic_cast.
  movable_objects.clear();
  for (auto* m : gameObject()->getComponentsInChildren<MovableObject>(true)) movable_objects.push_back(m);
  for (auto* r : gameObject()->getComponentsInChildren<RotatableObject>(true)) movable_objects.push_back(r);
}

void PromoAnimatedUI::OnPackageReceived(const PackageData& data) {
  PromoUI::OnPackageReceived(data);
  RefreshUI();
}

void PromoAnimatedUI::RefreshUI() {
  if (items_order.empty()) return;  // nothing to bind yet: the strip stays hidden
  // CreateLink shows the children only when it adds the link, so a panel that already has one
  // needs this call.
  setChildrenActive(*gameObject(), true);
  RebindIcons();
  CreateLink();
}

// Binds the icons already on the strip to the new order without moving head or tail, so the strip
// keeps its place while its apps change.
void PromoAnimatedUI::RebindIcons() {
  const int n = static_cast<int>(items_order.size());
  if (n == 0) return;
  for (auto* c : movable_objects) {
    auto* strip = dynamic_cast<MovableIcon*>(c);
    if (!strip) continue;
    // The window [head, tail] lies along the strip: icons come in at the back (the side the strip
    // moves away from, left or bottom) with the newest position, so from the back: tail, tail - 1, ...
    std::vector<PromoButton*> bound;
    // Icons with a negative index have not been given an app yet and are not part of the window.
    for (auto& h : strip->icons)
      if (PromoButton* b = h.get(); b && b->GetIndex() >= 0) bound.push_back(b);
    if (static_cast<int>(bound.size()) != tail - head + 1) continue;  // not one window: leave them
    const bool horizontal = strip->direction == Directions::Horizontal;
    std::sort(bound.begin(), bound.end(), [horizontal](PromoButton* a, PromoButton* b) {
      const eng::Vec3 pa = a->gameObject()->transform().position(), pb = b->gameObject()->transform().position();
      return horizontal ? pa.x < pb.x : pa.y < pb.y;
    });
    for (std::size_t i = 0; i < bound.size(); ++i) {
      // The double modulo is needed because % keeps the sign in C++. With n = 4, position 5
      // becomes 1 and position -1 becomes 3.
      const int position = (((tail - static_cast<int>(i)) % n) + n) % n;
      bound[i]->Init(items[static_cast<std::size_t>(items_order[static_cast<std::size_t>(position)])], position);
    }
  }
}

void PromoAnimatedUI::update() {
  const float dt = eng::Time::deltaTime();
  // Without a touch the scale eases back to 1 or -1, keeping its direction: from 3 with a factor
  // of 0.1 it goes to 2.8. The clamp prevents overshoot in a long frame, and below 1.01 the scale
  // snaps to its target.
  if (!focus && my_time_scale != 1.0f) {
    const float target = signOf(my_time_scale);
    my_time_scale += (target - my_time_scale) * std::clamp(dt * scroll_inertia, 0.0f, 1.0f);
    if (std::abs(my_time_scale) < 1.01f) my_time_scale = target;
  }
  const float s = scroll_speed * my_time_scale * dt;
  if (s != saved_speed) {
    // saved_speed also tells OnItemRepositioned which way the strip runs, so it is stored before
    // the parts receive the speed.
    saved_speed = s;
    for (auto* c : movable_objects)
      if (auto* m = dynamic_cast<IMovable*>(c)) m->SetSpeed(s);
  }
}

// Converts a screen position to the local space of the scroller, or of the panel if no scroller is
// set. Without a rectangle or a canvas the screen position is returned unchanged.
eng::Vec2 PromoAnimatedUI::localPoint(const eng::ui::PointerEventData& e) const {
  const eng::ui::RectTransform* r = scroller.get();
  if (!r) r = gameObject()->getComponent<eng::ui::RectTransform>();
  if (!r) return e.position;
  auto* canvas = r->gameObject()->getComponentInParent<eng::ui::Canvas>();
  if (!canvas) return e.position;
  const eng::ui::Canvas* root = canvas->rootCanvas() ? canvas->rootCanvas() : canvas;
  eng::Vec3 local = r->gameObject()->transform().inverseTransformPoint(root->screenToWorld(e.position));
  return {local.x, local.y};
}

float PromoAnimatedUI::pointFormula(eng::Vec2 p) const {
  const eng::ui::RectTransform* r = gameObject()->getComponent<eng::ui::RectTransform>();
  if (!r) return my_time_scale;
  const eng::Rect rect = r->rect();
  const float top = rect.y + rect.height, bottom = rect.y;
  // top is the divisor below, so at 0 the current scale is kept.
  if (top == 0) return my_time_scale;
  // The height of the touch sets the speed. With edges at -100 and 100 and an acceleration of 5, y
  // = 50 gives -2.5 and the bottom edge gives 5.
  return -std::clamp(p.y, bottom, top) / top * scroll_acceleration;
}

void PromoAnimatedUI::OnPointerDown(const eng::ui::PointerEventData& e) {
  // focus stops the easing in update for as long as the touch is held.
  focus = true;
  const eng::Vec2 p = localPoint(e);
  if (use_swipe) touch_pos = p;
  else my_time_scale = pointFormula(p);
}

void PromoAnimatedUI::onPointerDown(const eng::ui::PointerEventData& e) {
  // Remembers that the panel itself took the press, so the drag handlers do not report the same
  // press or release again.
  pressed_here_ = true;
  OnPointerDown(e);
}

void PromoAnimatedUI::onPointerUp(const eng::ui::PointerEventData& e) {
  pressed_here_ = false;
  OnPointerUp(e);
}

void PromoAnimatedUI::onBeginDrag(const eng::ui::PointerEventData& e) {
  // A drag that began on an icon (whose button took the press) is a press of the panel too.
  if (!pressed_here_) {
    eng::ui::PointerEventData press = e;
    // The swipe is measured from where the finger went down, not from where the drag was
    // recognised.
    press.position = e.press_position;
    OnPointerDown(press);
  }
  OnDrag(e);
}

void PromoAnimatedUI::onEndDrag(const eng::ui::PointerEventData& e) {
  // The release of a drag that began on an icon reaches the panel here.
  if (!pressed_here_) OnPointerUp(e);
}

void PromoAnimatedUI::OnDrag(const eng::ui::PointerEventData& e) {
  // A completed swipe clears focus, so the rest of that drag is ignored and one press gives at
  // most one swipe.
  if (!focus) return;
  if (use_swipe) ProcessSwipe(localPoint(e));
  else my_time_scale = pointFormula(localPoint(e));
}

void PromoAnimatedUI::OnPointerUp(const eng::ui::PointerEventData& e) {
  // A release may arrive through both onPointerUp and onEndDrag; the first clears focus and the
  // second stops here.
  if (!focus) return;
  ProcessSwipe(localPoint(e));
  focus = false;
}

void PromoAnimatedUI::ProcessSwipe(eng::Vec2 p) {
  const float d = std::hypot(p.x - touch_pos.x, p.y - touch_pos.y);
  // Written as a negation so that a distance that is not a number also counts as no swipe.
  if (!(d > swipe_threshold)) return;
  focus = false;
  // With a threshold of 50 and an acceleration of 10, a swipe of 100 adds 2. The cap is reached at
  // ten times the threshold.
  const float a = std::clamp(d / swipe_threshold * scroll_acceleration * 0.1f, 0.0f, scroll_acceleration);
  // The vertical sign of the swipe, as the strip's own formula has it.
  const float dy = p.y - touch_pos.y;
  const float sign = dy > 0 ? 1.0f : (dy < 0 ? -1.0f : 0.0f);
  // The swipe adds to the current scale, so repeated swipes build up to max_swipe_forse and an
  // opposite one slows or reverses the strip.
  my_time_scale = std::clamp(a * sign + my_time_scale, -max_swipe_forse, max_swipe_forse);
}

// Gives a wrapped icon its next app by sliding the window. With n = 5, head 0 and tail 3, a
// forward wrap gives head 1, tail 4 and position 4, and the next one wraps to position 0. A
// backward wrap from head 0 gives position 4.
void PromoAnimatedUI::OnItemRepositioned(PromoButton* item, int total) {
  if (!item || items_order.empty()) return;  // an empty order keeps the binding
  const int n = static_cast<int>(items_order.size());
  auto wrap = [n](int v) { return ((v % n) + n) % n; };
  int position;
  const float dir = signOf(saved_speed);
  if (item->GetIndex() < 0) {
    // An icon without an app extends the window at the tail and leaves head alone, which is how
    // the window grows to the number of icons while the strip is being built.
    tail = tail + 1;
    position = tail;
  } else if (total <= 1 || n < 2) {
    position = dir < 0 ? head : tail;
  } else if (dir > 0) {
    ++head;
    ++tail;
    position = tail;
  } else {
    --head;
    --tail;
    position = head;
  }
  // Only the position is wrapped. head and tail run on freely, even below 0, because RebindIcons
  // relies on tail - head + 1 being the number of icons.
  position = wrap(position);
  item->Init(items[static_cast<std::size_t>(items_order[static_cast<std::size_t>(position)])], position);
}

// ================================================================ moving strip

float MovableObject::lengthOf(const eng::ui::RectTransform& r) const {
  const eng::Transform* space = r.gameObject()->transform().parent();
  const int axis = direction == Directions::Horizontal ? 0 : 1;
  Extent e = extentIn(r, space, axis);
  return e.hi - e.lo;
}

// Sets the template against the high edge of the mask and lays copies behind it, towards the low
// edge. The template is reported first and each copy farther back after it, so the newest position
// ends up at the back, as RebindIcons expects.
void MovableObject::start() {
  eng::ui::RectTransform* o = obj.get();
  eng::ui::RectTransform* m = mask.get();
  if (!o || !m) {
    eng::log::error("MovableObject: " + gameObject()->name() + " needs obj and mask");
    return;
  }
  const eng::Transform* space = o->gameObject()->transform().parent();
  const int axis = direction == Directions::Horizontal ? 0 : 1;
  // Leading edge against the mask's edge (right edges, or top edges).
  Extent oe = extentIn(*o, space, axis), me = extentIn(*m, space, axis);
  eng::Vec2 ap = o->anchoredPosition();
  if (axis == 0) ap.x += me.hi - oe.hi;
  else ap.y += me.hi - oe.hi;
  o->setAnchoredPosition(ap);
  items_to_move.clear();
  items_to_move.push_back(eng::Handle<eng::ui::RectTransform>(o));
  OnItemRepositioned(o);
  const float L = me.hi - me.lo;
  const float l = oe.hi - oe.lo;
  // An item without length cannot be repeated, and l is the divisor below; the strip then consists
  // of the template alone.
  if (l <= 0) return;
  // All items together must cover the mask plus one item, so that one can be fully outside while
  // the rest fill the window. For L = 310 and l = 100 this gives 3, and the loop raises it to 4
  // because 400 is less than 410.
  int clones = std::max(1, static_cast<int>(std::ceil((L - l / 2) / l)));
  // Enough items that the window never shows a gap.
  while (static_cast<float>(clones + 1) * l < L + l) ++clones;
  eng::GameObject* parent = o->gameObject()->parent();
  for (int k = 1; k <= clones; ++k) {
    eng::GameObject* copy = eng::GameObject::instantiate(*o->gameObject(), parent);
    auto* r = copy ? copy->getComponent<eng::ui::RectTransform>() : nullptr;
    if (!r) continue;
    // Spacing and wrapping assume that all items have the same length, so the copy takes the
    // template's scale, angles and size.
    copy->transform().setLocalScale(o->gameObject()->transform().localScale());
    copy->transform().setLocalEulerAngles(o->gameObject()->transform().localEulerAngles());
    r->setSizeDelta(o->sizeDelta());
    eng::Vec2 p = ap;
    if (axis == 0) p.x -= static_cast<float>(k) * l;
    else p.y -= static_cast<float>(k) * l;
    r->setAnchoredPosition(p);
    // The copy must be in the list before it is reported, because MovableIcon looks for buttons in
    // items_to_move.
    items_to_move.push_back(eng::Handle<eng::ui::RectTransform>(r));
    OnItemRepositioned(r);
  }
}

void MovableObject::update() {
  // There is no frame time here because PromoAnimatedUI::update has already multiplied it into the
  // speed it hands out.
  const float step = speed * acceleration;
  if (step == 0 || items_to_move.empty()) return;
  eng::ui::RectTransform* m = mask.get();
  if (!m) return;
  const int axis = direction == Directions::Horizontal ? 0 : 1;
  const float count = static_cast<float>(items_to_move.size());
  for (auto& h : items_to_move) {
    eng::ui::RectTransform* r = h.get();
    if (!r) continue;
    eng::Vec2 p = r->anchoredPosition();
    (axis == 0 ? p.x : p.y) += step;
    r->setAnchoredPosition(p);
    const eng::Transform* space = r->gameObject()->transform().parent();
    Extent e = extentIn(*r, space, axis), me = extentIn(*m, space, axis);
    const float l = e.hi - e.lo;
    // An item past the edge jumps back by the length of the whole strip, 400 for four items of
    // 100, and lands behind the last one. Checking the direction of travel keeps it from being
    // sent straight back.
    if (step > 0 && e.lo > me.hi) {
      (axis == 0 ? p.x : p.y) -= count * l;
      r->setAnchoredPosition(p);
      OnItemRepositioned(r);
    } else if (step < 0 && e.hi < me.lo) {
      (axis == 0 ? p.x : p.y) += count * l;
      r->setAnchoredPosition(p);
      OnItemRepositioned(r);
    }
  }
}

void MovableObject::OnItemRepositioned(eng::ui::RectTransform*) {}

void MovableIcon::awake() { promo_animator = gameObject()->getComponentInParent<PromoAnimatedUI>(); }

void MovableIcon::start() {
  eng::ui::RectTransform* o = obj.get();
  eng::ui::RectTransform* m = mask.get();
  if (o && m && stretch_template) {
    // The rectangle is about to be stretched; keeping the aspect ratio stops the picture from
    // stretching with it.
    if (auto* image = o->gameObject()->getComponent<eng::ui::Image>()) image->preserve_aspect = true;
    const eng::Vec2 size = o->size();
    const eng::Vec2 mask_size = m->size();
    eng::Vec2 sd = o->sizeDelta();
    if (direction == Directions::Horizontal) {
      // The item grows to the mask's length plus its own cross size. A 100 by 100 item in a mask
      // of 300 becomes 400 long, so two items are enough. This must happen before
      // MovableObject::start, which measures and copies the template.
      const float want = mask_size.x + size.y;
      if (size.x < want) sd.x += want - size.x;
    } else {
      const float want = mask_size.y + size.x;
      if (size.y < want) sd.y += want - size.y;
    }
    o->setSizeDelta(sd);
  }
  MovableObject::start();
  collectButtons();
}

// Can be run any number of times, since buttons already listed are skipped. A button on the item
// itself is preferred to one among its children.
void MovableIcon::collectButtons() {
  for (auto& h : items_to_move) {
    eng::ui::RectTransform* r = h.get();
    if (!r) continue;
    auto* b = r->gameObject()->getComponent<PromoButton>();
    if (!b) b = r->gameObject()->getComponentInChildren<PromoButton>(true);
    if (!b) continue;
    if (std::none_of(icons.begin(), icons.end(), [&](const eng::Handle<PromoButton>& x) { return x.get() == b; }))
      icons.push_back(eng::Handle<PromoButton>(b));
  }
}

void MovableIcon::OnItemRepositioned(eng::ui::RectTransform* item) {
  // The buttons are collected first so that the total passed on below includes the icon being
  // reported.
  collectButtons();
  PromoAnimatedUI* animator = promo_animator.get();
  if (!animator) {
    eng::log::error("PromoAnimatedUI not found on scene");
    return;
  }
  PromoButton* b = item ? item->gameObject()->getComponent<PromoButton>() : nullptr;
  if (!b && item) b = item->gameObject()->getComponentInChildren<PromoButton>(true);
  animator->OnItemRepositioned(b, static_cast<int>(icons.size()));
}

// ================================================================ buttons

void PromoButton::Init(const PackageData& data, int index) {
  if (!img) img = gameObject()->getComponent<eng::ui::Image>();
  if (!label) label = gameObject()->getComponentInChildren<eng::ui::Text>(true);
  // An index of 0 or more marks the button as bound, which OnItemRepositioned and RebindIcons both
  // test.
  item_index = index;
  app_bundle = data.app_bundle;
  app_alias = data.app_alias;
  app_name = data.app_name;
  if (eng::ui::Image* i = img.get()) {
    if (data.app_icon) i->setSprite(data.app_icon);
    else eng::log::info("PromoModule: " + data.app_bundle + " has null icon");
  } else {
    eng::log::info("PromoModule: " + gameObject()->name() + " img is null");
  }
  if (eng::ui::Text* t = label.get()) t->setText(data.app_name);
}

void PromoButton::Action() {
  if (app_alias.empty()) {
    if (PromoModule::debug) eng::log::error("PromoModule: Action error: package_name is empty");
    return;
  }
  const std::string url = MarketBridge::GetAppMarketURL(app_alias);
  // The address is empty on a platform with no known store, and then the gate is not even shown.
  if (url.empty()) return;
  // The texts are captured by value because the strip can bind this button to another app before
  // the gate's answer comes.
  const std::string bundle = app_bundle;
  ParentGate::Request(
      [url, bundle] {
        MarketBridge::OpenStorePage(url);
        AnalyticsManager::LogEvent(AnalyticsEvents::OpenPromo, bundle);
      },
      "promo " + app_bundle);
}

void OpenPublishserAccount::Action() {
  const std::string alias = PromoModule::GetPublisher();
  ParentGate::Request(
      [alias] {
        // WebAddress recognises this prefix and turns the link into the web page of the developer
        // outside Android.
        MarketBridge::OpenStorePage("market://search?q=pub:" + alias);
        AnalyticsManager::LogEvent(AnalyticsEvents::OpenPub, alias);
      },
      "publisher account");
}

void RotatableObject::awake() {
  rect = gameObject()->getComponent<eng::ui::RectTransform>();
  // Without a rectangle the component switches itself off.
  if (!rect) {
    setEnabled(false);
    return;
  }
  SetSpeed(speed);
}

void RotatableObject::SetSpeed(float s) {
  // speed holds the product, not the value passed in: with an acceleration of 3, SetSpeed(2)
  // stores 6. MovableObject multiplies in its update instead.
  speed = acceleration * s;
  rotate_per_frame = speed;
}

void RotatableObject::update() {
  if (speed == 0) return;
  auto& t = gameObject()->transform();
  eng::Vec3 e = t.localEulerAngles();
  e.z += rotate_per_frame;
  t.setLocalEulerAngles(e);
}

}  // namespace Zell::Engagement

FB_COMPONENT(Zell::Engagement::PromoUI, "PromoUI") {
  using C = Zell::Engagement::PromoUI;
  r.field("max_buttons_to_show", &C::max_buttons_to_show).field("duplicates_portion", &C::duplicates_portion);
}

// The two fields that belong to PromoUI are named again here, beside the strip's own settings.
FB_COMPONENT(Zell::Engagement::PromoAnimatedUI, "PromoAnimatedUI") {
  using C = Zell::Engagement::PromoAnimatedUI;
  r.field("max_buttons_to_show", &C::max_buttons_to_show)
      .field("duplicates_portion", &C::duplicates_portion)
      .field("scroll_inertia", &C::scroll_inertia)
      .field("swipe_threshold", &C::swipe_threshold)
      .field("max_swipe_forse", &C::max_swipe_forse)
      .field("scroll_acceleration", &C::scroll_acceleration)
      .field("scroll_speed", &C::scroll_speed)
      .field("use_swipe", &C::use_swipe)
      .field("scroller", &C::scroller);
}

FB_COMPONENT(Zell::Engagement::MovableObject, "MovableObject") {
  using C = Zell::Engagement::MovableObject;
  r.field("direction", &C::direction).field("obj", &C::obj).field("mask", &C::mask).field("acceleration", &C::acceleration);
}

FB_COMPONENT(Zell::Engagement::MovableIcon, "MovableIcon") {
  using C = Zell::Engagement::MovableIcon;
  r.field("direction", &C::direction)
      .field("obj", &C::obj)
      .field("mask", &C::mask)
      .field("acceleration", &C::acceleration)
      .field("stretch_template", &C::stretch_template);
}

FB_COMPONENT(Zell::Engagement::PromoButton, "PromoButton") {
  using C = Zell::Engagement::PromoButton;
  r.field("label", &C::label).field("img", &C::img).method("Action", &C::Action);
}

FB_COMPONENT(Zell::Engagement::RotatableObject, "RotatableObject") {
  using C = Zell::Engagement::RotatableObject;
  // The speed set here is only a starting value: awake multiplies it by acceleration, and the
  // panel replaces it with its own speed afterwards.
  r.field("speed", &C::speed).field("acceleration", &C::acceleration);
}

FB_COMPONENT(Zell::Engagement::OpenPublishserAccount, "OpenPublishserAccount") {
  r.method("Action", &Zell::Engagement::OpenPublishserAccount::Action);
}
