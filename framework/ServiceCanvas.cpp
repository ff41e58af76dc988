/*
 * Equips a bare object as the screen overlay for service UI; ServiceContainer::CheckCanvas calls
 * it right after creating the canvas object.
 */
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/ServiceContainer.h"

namespace Zell {

// Adds its components without looking for existing ones, so it expects a fresh object.
void configureServiceCanvas(eng::GameObject& object) {
  object.addComponent<eng::ui::RectTransform>();
  auto* canvas = object.addComponent<eng::ui::Canvas>();
  canvas->setRenderMode(eng::ui::RenderMode::ScreenSpaceOverlay);
  canvas->setSortingOrder(32767);  // above everything
  auto* scaler = object.addComponent<eng::ui::CanvasScaler>();
  scaler->ui_scale_mode = eng::ui::ScaleMode::ScaleWithScreenSize;
  scaler->screen_match_mode = eng::ui::ScreenMatchMode::Expand;
  object.addComponent<eng::ui::GraphicRaycaster>();
}

}  // namespace Zell
