#include "engine/core/ComponentRegistry.h"
#include "framework/ServiceContainer.h"

namespace Zell {

void configureServiceCanvas(eng::GameObject& canvas) {
  for (const char* type : {"RectTransform", "Canvas", "CanvasScaler", "GraphicRaycaster"})
    if (eng::ComponentRegistry::find(type)) canvas.addComponent(type);
}

}  // namespace Zell
