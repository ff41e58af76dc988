/*
 * Passes the button's link to the platform when the button is clicked; an empty link ends in a
 * warning that names the object's path.
 */
#include "framework/pause/OpenURL.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace Zell {

void OpenURL::Action() {
  if (URL.empty()) {
    eng::log::warning("OpenURL: no URL set on " + gameObject()->path());
    return;
  }
  eng::Platform::openURL(URL);
}

}  // namespace Zell

FB_COMPONENT(Zell::OpenURL, "OpenURL") {
  r.inherit("ButtonClickHandler").field("URL", &Zell::OpenURL::URL).method("Action", &Zell::OpenURL::Action);
}
