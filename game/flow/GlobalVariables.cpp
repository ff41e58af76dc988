#include "game/flow/GlobalVariables.h"

#include "engine/core/Engine.h"
#include "engine/core/Prefs.h"
#include "framework/Services.h"

namespace game {

namespace progress {
bool reached(const char* key) { return eng::Prefs::getInt(key, 0) == 1; }
void mark(std::initializer_list<const char*> keys) {
  for (const char* k : keys) eng::Prefs::setInt(k, 1);
  Zell::NextFrameCall::SavePrefs();
}
}  // namespace progress

namespace {
// A new run of the game starts with the first story chosen, as at process start.
FB_ENGINE_MODULE(eng::EngineModule{"GlobalVariables", 0, [](const eng::EngineConfig&) { GlobalVariables::birthday_id = 0; },
                                   nullptr});
}  // namespace

}  // namespace game
