// The libFuzzer entry of one harness; FB_FUZZ_TARGET names its target (see Targets.cpp).

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/testing/HeadlessGame.h"
#include "fuzz/Targets.h"

#ifndef FB_FUZZ_TARGET
#error "FB_FUZZ_TARGET must name a fuzz target"
#endif

namespace {
const fb::fuzz::Target* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  target = fb::fuzz::findTarget(FB_FUZZ_TARGET);
  if (!target) {
    std::fprintf(stderr, "fuzz: no target \"%s\"\n", FB_FUZZ_TARGET);
    std::abort();
  }
  eng::testing::HeadlessGame::Options options;
  options.startup_routines = false;
  // Lives for the whole process: libFuzzer never returns from its loop.
  static auto* game = new eng::testing::HeadlessGame(options);
  if (!game->ok()) {
    std::fprintf(stderr, "fuzz: the headless engine did not start\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return target->run(data, size); }
