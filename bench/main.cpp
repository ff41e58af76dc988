// fourbirthdays-bench: the engine micro-benchmarks, or with --scenes the per-scene and whole-game
// figures (see scene_bench.cpp).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

int sceneBenchMain(const std::vector<std::string>& args, const char* argv0);

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args)
    if (a == "--scenes") return sceneBenchMain(args, argv[0]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
