// The libFuzzer entry of one harness; FB_FUZZ_TARGET names its target (see Targets.cpp).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <memory>

#include "engine/testing/HeadlessGame.h"
#include "fuzz/Targets.h"

#ifndef FB_FUZZ_TARGET
#error "FB_FUZZ_TARGET must name a fuzz target"
#endif

namespace {
const fb::fuzz::Target* target = nullptr;
eng::testing::HeadlessGame* game = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  target = fb::fuzz::findTarget(FB_FUZZ_TARGET);
  if (!target) {
    std::fprintf(stderr, "fuzz: no target \"%s\"\n", FB_FUZZ_TARGET);
    std::abort();
  }
  eng::testing::HeadlessGame::Options options;
  options.startup_routines = false;
  game = new eng::testing::HeadlessGame(options);
  if (!game->ok()) {
    std::fprintf(stderr, "fuzz: the headless engine did not start\n");
    std::abort();
  }
  return 0;
}

// libFuzzer ends the process with exit() while the engine is still running, and the engine's statics
// made during the run would be destroyed before anything registered earlier could stop it. So the
// way out is registered again after the inputs (at most once a second): it leaves at once, without
// static destructors, after removing the session's temporary folders. Leaks are still found: the
// fuzzer checks for them after every input.
static void leaveNow() {
  std::error_code ec;
  if (game) std::filesystem::remove_all(game->dataDir(), ec);
  fb::fuzz::removeScratch();
  std::fflush(nullptr);
  std::_Exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int result = target->run(data, size);
  static auto registered = std::chrono::steady_clock::time_point{};
  auto now = std::chrono::steady_clock::now();
  if (now - registered > std::chrono::seconds(1)) {
    std::atexit(leaveNow);
    registered = now;
  }
  return result;
}
