/*
 * Assembles UI objects in code. AddObject creates each object with its rectangle, and the other
 * builders put components on top and return the piece the caller goes on with. The constructor
 * hangs a stretched root under the service canvas, which has to exist by then. A toggle built here
 * also gets a ChangeToggle, which listens to it, repaints the mark and passes the change on to the
 * caller's callback.
 */
#include "framework/windows/CanvasWindow.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "framework/ServiceContainer.h"

namespace Zell {

namespace {

// Anchors on the parent's opposite corners with a zero size delta make the rectangle equal to its
// parent, and keep it so when the parent is resized.
void stretch(eng::ui::RectTransform& r) {
  r.setAnchors({0, 0}, {1, 1});
  r.setSizeDelta({0, 0});
  r.setAnchoredPosition({0, 0});
}

eng::ui::Text* fullSizeLabel(eng::ui::RectTransform* parent, const std::string& label) {
  eng::ui::Text* text = CanvasWindow::AddText(parent, {0, 0}, {1, 1});
  text->setText(label);
  // The label takes taps too: a tap anywhere on the control reaches it.
  return text;
}

}  // namespace

FB_COMPONENT(Zell::CanvasWindow::ChangeToggle, "CanvasWindow.ChangeToggle") {}

// ---------------------------------------------------------------- toggles

void CanvasWindow::ChangeToggle::Bind(eng::ui::Toggle& toggle) {
  toggle_ = &toggle;
  // The listener captures a bare this, so the token is kept for onDestroy to remove it.
  token_ = toggle.onValueChanged().add([this](bool on) { OnChange(on); });
  OnChange(toggle.isOn());
}

void CanvasWindow::ChangeToggle::OnChange(bool is_on) {
  if (eng::ui::Image* mark = background.get()) {
    if (auto* r = mark->rectTransform()) {
      // The anchors alone place the mark, the size delta being zeroed below: in a control 200 wide
      // it covers 0 to 100 when on and 100 to 200 when off.
      if (is_on) r->setAnchors({0, 0}, {0.5f, 1});
      else r->setAnchors({0.5f, 0}, {1, 1});
      r->setSizeDelta({0, 0});
      r->setAnchoredPosition({0, 0});
    }
    mark->setColor(is_on ? kOnColor : kOffColor);
  }
  OnChangeEvent.invoke(*this, is_on);
}

void CanvasWindow::ChangeToggle::onDestroy() {
  // The toggle may already be gone at this point, hence the test of the handle.
  if (eng::ui::Toggle* t = toggle_.get()) t->onValueChanged().remove(token_);
  OnChangeEvent.clear();
}

// ---------------------------------------------------------------- the window

CanvasWindow::CanvasWindow() {
  eng::GameObject* canvas = ServiceContainer::canvas();
  auto* rect_parent = canvas->getComponent<eng::ui::RectTransform>();
  eng::ui::RectTransform* rect = nullptr;
  eng::GameObject* root = AddObject(kRootName, rect_parent, rect);
  stretch(*rect);
  baseObject = root;
  baseTran = rect;
}

eng::GameObject* CanvasWindow::AddObject(const std::string& name, eng::ui::RectTransform* parent, eng::ui::RectTransform*& rect) {
  eng::GameObject* go = eng::GameObject::create(name);
  // A null parent is allowed and leaves the new object without one.
  if (parent) go->setParent(parent->gameObject(), false);
  rect = go->addComponent<eng::ui::RectTransform>();
  return go;
}

eng::ui::RectTransform* CanvasWindow::AddLayout(eng::ui::RectTransform* parent, bool horizontal) {
  eng::ui::RectTransform* rect = nullptr;
  eng::GameObject* go = AddObject(horizontal ? "Horizontal" : "Vertical", parent, rect);
  eng::ui::LayoutGroup* group = horizontal ? static_cast<eng::ui::LayoutGroup*>(go->addComponent<eng::ui::HorizontalLayoutGroup>())
                                           : go->addComponent<eng::ui::VerticalLayoutGroup>();
  // Two pieces in a row 213 wide have 213 - 3 - 3 - 7 = 200 units to share.
  group->spacing = 7;
  group->padding = {3, 3, 3, 3};
  // The pieces share the row (or column) between them.
  group->child_control_width = group->child_control_height = true;
  group->child_force_expand_width = group->child_force_expand_height = true;
  return rect;
}

eng::ui::RectTransform* CanvasWindow::AddHorizontal(eng::ui::RectTransform* parent) { return AddLayout(parent, true); }
eng::ui::RectTransform* CanvasWindow::AddVertical(eng::ui::RectTransform* parent) { return AddLayout(parent, false); }

eng::ui::Text* CanvasWindow::AddText(eng::ui::RectTransform* parent, eng::Vec2 anchor_min, eng::Vec2 anchor_max, float height) {
  eng::ui::RectTransform* rect = nullptr;
  eng::GameObject* go = AddObject("Text", parent, rect);
  rect->setAnchors(anchor_min, anchor_max);
  // The height is added to what the anchors span: with anchors from 0 to 1, a height of 0 fills
  // the parent, while with both anchors at the same y it is the whole height of the text.
  rect->setSizeDelta({0, height});
  rect->setAnchoredPosition({0, 0});
  auto* text = go->addComponent<eng::ui::Text>();
  text->font = "Arial.ttf";
  text->best_fit = true;
  text->setColor(eng::Color::black());
  text->alignment = eng::text::Align::MiddleCenter;
  return text;
}

eng::ui::Button* CanvasWindow::AddButton(eng::ui::RectTransform* parent, const std::string& label, std::function<void()> on_click) {
  eng::ui::RectTransform* rect = nullptr;
  eng::GameObject* go = AddObject("Button", parent, rect);
  auto* image = go->addComponent<eng::ui::Image>();
  image->setColor({1, 1, 1, 175 / 255.0f});
  auto* button = go->addComponent<eng::ui::Button>();
  button->target_graphic = image;
  // An empty function is not added, because calling it on a click would throw.
  if (on_click) button->onClick().add(std::move(on_click));
  fullSizeLabel(rect, label);
  return button;
}

eng::ui::Toggle* CanvasWindow::AddToggle(eng::ui::RectTransform* parent, const std::string& label, bool is_on,
                                         std::function<void(bool)> on_change) {
  eng::ui::RectTransform* rect = nullptr;
  eng::GameObject* go = AddObject("Toggle", parent, rect);
  auto* toggle = go->addComponent<eng::ui::Toggle>();
  // No transition: the mark's colour shows the state, nothing tints it.
  toggle->pressed_color = toggle->highlighted_color = toggle->normal_color;
  eng::ui::RectTransform* flag_rect = nullptr;
  eng::GameObject* flag = AddObject("Flag", rect, flag_rect);
  stretch(*flag_rect);
  auto* mark = flag->addComponent<eng::ui::Image>();
  // The mark stands for the whole control: a tap anywhere on it switches.
  toggle->target_graphic = mark;
  eng::ui::Text* text = fullSizeLabel(rect, label);
  // The state is set silently before ChangeToggle is bound; Bind then reads it and paints the mark
  // to match.
  toggle->setIsOnWithoutNotify(is_on);
  auto* change = go->addComponent<ChangeToggle>();
  change->background = mark;
  change->label = text;
  change->Bind(*toggle);
  // Added after Bind, so the caller does not hear of the starting state: with is_on true, the
  // first report is the switch to false.
  if (on_change) change->OnChangeEvent.add([on_change](ChangeToggle&, bool on) { on_change(on); });
  return toggle;
}

// The view comes back through the reference with its anchors and size not set here, so the caller
// has to place it.
eng::ui::RectTransform* CanvasWindow::AddRectView(eng::ui::RectTransform* parent, float content_height, eng::ui::RectTransform*& view) {
  eng::GameObject* go = AddObject("RectView", parent, view);
  view->setPivot({0.5f, 1});
  auto* image = go->addComponent<eng::ui::Image>();
  image->setColor({0.8f, 0.8f, 0.8f, 0.3f});
  go->addComponent<eng::ui::RectMask>();
  eng::ui::RectTransform* content = nullptr;
  AddObject("Content", view, content);
  content->setPivot({0.5f, 1});
  // Content is as wide as the view and hangs from its top edge, with the pivot there too, so a
  // greater height extends it downwards. Content of 1000 in a view 300 high leaves 700 to scroll.
  content->setAnchors({0, 1}, {1, 1});
  content->setSizeDelta({0, content_height});
  content->setAnchoredPosition({0, 0});
  auto* scroll = go->addComponent<eng::ui::ScrollRect>();
  scroll->horizontal = false;
  scroll->vertical = true;
  scroll->viewport = view;
  scroll->content = content;
  return content;
}

}  // namespace Zell
