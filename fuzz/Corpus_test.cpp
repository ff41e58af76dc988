// Every fuzz target reads every input of its corpus (the seeds from the shipped assets and every
// input a fuzzer found a fault with) without an exception; under the sanitizer build also without a
// memory or undefined-behaviour report.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/testing/HeadlessGame.h"
#include "fuzz/Targets.h"

namespace {

namespace fs = std::filesystem;

class FuzzCorpusTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FuzzCorpusTest, EveryInputIsReadWithoutAFault) {
  const fb::fuzz::Target* target = fb::fuzz::findTarget(GetParam());
  ASSERT_NE(target, nullptr);
  const fs::path folder = fs::path(FB_FUZZ_CORPUS) / target->name;
  std::vector<fs::path> inputs;
  if (fs::is_directory(folder))
    for (auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << "no seed inputs in " << folder;

  eng::testing::HeadlessGame::Options options;
  options.startup_routines = false;
  eng::testing::HeadlessGame game(options);
  ASSERT_TRUE(game.ok());
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    std::ifstream in(input, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NO_THROW(target->run(bytes.data(), bytes.size()));
  }
  fb::fuzz::removeScratch();
}

std::vector<const char*> targetNames() {
  std::vector<const char*> names;
  for (const auto& t : fb::fuzz::targets()) names.push_back(t.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusTest, ::testing::ValuesIn(targetNames()),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
