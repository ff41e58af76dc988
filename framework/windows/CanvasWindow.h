#pragma once
// Plain windows assembled in code on the service canvas (drawn above everything): a root object
// "HiddenInfo" stretched over the whole canvas, and static builders for the usual pieces (rows and
// columns, texts, buttons, toggles, a vertical scroll view). Parents are rectangles.
//
//   CanvasWindow w;                                         // the root, on the service canvas
//   eng::ui::RectTransform* view = nullptr;
//   auto* content = CanvasWindow::AddRectView(w.baseTran.get(), 1000, view);
//   auto* row = CanvasWindow::AddHorizontal(content);
//   CanvasWindow::AddButton(row, "Close", [] { ... });

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Event.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Zell {

class CanvasWindow {
 public:
  static constexpr const char* kRootName = "HiddenInfo";

  // Keeps a toggle's check mark and label in step with its state: on, the mark fills the left half
  // and is greenish; off, the right half and reddish. Forwards every change.
  class ChangeToggle : public eng::Component {
   public:
    static constexpr eng::Color kOnColor{150 / 255.0f, 220 / 255.0f, 160 / 255.0f, 1};
    static constexpr eng::Color kOffColor{215 / 255.0f, 160 / 255.0f, 160 / 255.0f, 1};

    eng::Handle<eng::ui::Image> background;  // the check mark
    eng::Handle<eng::ui::Text> label;
    eng::Event<ChangeToggle&, bool> OnChangeEvent;

    // Binds to the toggle on the same object and shows its state once.
    void Bind(eng::ui::Toggle& toggle);
    void OnChange(bool is_on);

   protected:
    void onDestroy() override;

   private:
    eng::Handle<eng::ui::Toggle> toggle_;
    eng::EventToken token_ = 0;
  };

  // Creates the root "HiddenInfo" on the service canvas.
  CanvasWindow();
  virtual ~CanvasWindow() = default;
  CanvasWindow(const CanvasWindow&) = delete;
  CanvasWindow& operator=(const CanvasWindow&) = delete;

  eng::Handle<eng::GameObject> baseObject;
  eng::Handle<eng::ui::RectTransform> baseTran;

  // A new object with a rectangle under `parent` (local placement kept, not the world one).
  static eng::GameObject* AddObject(const std::string& name, eng::ui::RectTransform* parent, eng::ui::RectTransform*& rect);
  // "Horizontal" / "Vertical" with a layout group: spacing 7, inner margins of 3.
  static eng::ui::RectTransform* AddHorizontal(eng::ui::RectTransform* parent);
  static eng::ui::RectTransform* AddVertical(eng::ui::RectTransform* parent);
  // "Text": size offset (0, height), the given anchors, the built-in font, best fit, black, centred.
  static eng::ui::Text* AddText(eng::ui::RectTransform* parent, eng::Vec2 anchor_min, eng::Vec2 anchor_max, float height = 0);
  // "Button": a half-transparent white image and a button running `on_click`, with a full-size label.
  static eng::ui::Button* AddButton(eng::ui::RectTransform* parent, const std::string& label, std::function<void()> on_click);
  // "Toggle": no transition, a child "Flag" with the check mark, a full-size label; starts at `is_on`.
  static eng::ui::Toggle* AddToggle(eng::ui::RectTransform* parent, const std::string& label, bool is_on,
                                    std::function<void(bool)> on_change);
  // A vertical scroll view "RectView" (its own rectangle is the viewport, masked, a faint grey
  // image) with the content rectangle "Content" of height `content_height`, which is returned.
  static eng::ui::RectTransform* AddRectView(eng::ui::RectTransform* parent, float content_height, eng::ui::RectTransform*& view);

 private:
  static eng::ui::RectTransform* AddLayout(eng::ui::RectTransform* parent, bool horizontal);
};

}  // namespace Zell
