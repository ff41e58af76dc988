// The frames of the game's busiest scenes, drawn with the pixel draws queued and drawn in bands of
// rows (on one thread, and on several), are the frames drawn at once, bit for bit: with every image
// drawn directly and with every image drawn from its resampled copy, and with the user interface's
// text, fills and images drawn between them in their order.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/Draw.h"
#include "engine/render/RenderSystem.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/support/SettledIn.h"

namespace {

std::vector<Uint32> frameDrawnWith(int threads) {
  eng::draw::setDrawThreads(threads);
  SDL_Renderer* r = eng::Engine::backend().renderer();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  // Cleared as the frame system clears it: at once by the renderer, or queued with the draws.
  eng::RenderSystem::drawFrame(r, w, h, &eng::RenderSystem::kFrameClear);
  std::vector<Uint32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
  return pixels;
}

// Where two frames differ: "" when nowhere, else how many pixels and the first one.
std::string difference(const std::vector<Uint32>& a, const std::vector<Uint32>& b, int width) {
  std::size_t n = 0, first = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && n++ == 0) first = i;
  if (n == 0) return "";
  std::ostringstream out;
  out << n << " pixels differ, the first at column " << first % static_cast<std::size_t>(width) << ", row "
      << first / static_cast<std::size_t>(width);
  return out.str();
}

TEST(FramesInBands, TheBusiestScenesDrawTheSameInBandsAsAtOnce) {
  const int threads_before = eng::draw::drawThreads();
  eng::testing::HeadlessGame game;
  ASSERT_TRUE(game.ok());
  ASSERT_TRUE(game.runUntil(fbtest::settledIn("MainMenu"), 15));
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(eng::Engine::backend().renderer(), &width, &height);
  struct Path {
    const char* name;
    eng::draw::Caching caching;
  };
  const Path paths[] = {{"direct draws", eng::draw::Caching::Off}, {"copies", eng::draw::Caching::Eager}};
  std::ostringstream failures;
  int looked = 0;
  for (const char* scene : {"MainMenu", "ChoosBithday", "hp_g4_s1", "gee_g12_s4", "hp_g5_s1", "Circus"}) {
    eng::SceneManager::loadScene(scene);
    game.runSeconds(1.5);
    if (eng::SceneManager::activeSceneName() != scene) {
      failures << scene << " did not stay open\n";
      continue;
    }
    // Two moments: the characters sway between them.
    for (int moment = 0; moment < 2; ++moment) {
      if (moment) game.runSeconds(0.4);
      for (const Path& path : paths) {
        eng::draw::setCaching(path.caching);
        const std::vector<Uint32> at_once = frameDrawnWith(0);
        std::set<Uint32> colours(at_once.begin(), at_once.end());
        if (colours.size() < 200) failures << scene << ", " << path.name << ": only " << colours.size() << " colours drawn\n";
        for (int threads : {1, 2, 4}) {
          const std::string d = difference(at_once, frameDrawnWith(threads), width);
          if (!d.empty())
            failures << scene << " at moment " << moment << ", " << path.name << ", " << threads << " threads: " << d << "\n";
        }
        ++looked;
      }
    }
  }
  eng::draw::setCaching(eng::draw::Caching::Steady);
  eng::draw::setDrawThreads(threads_before);
  EXPECT_EQ(looked, 6 * 2 * 2);
  EXPECT_EQ(failures.str(), "");
}

}  // namespace
