#pragma once
// Fuzz targets: one function per reader of outside data. Each takes any bytes and must neither
// crash, hang, leak nor trip a sanitizer; it returns 0 (libFuzzer's "keep going").
//
// The targets run inside a headless engine session that the caller owns (the fuzzer's main makes
// one per process; the corpus test makes one per test), so readers that need the component registry,
// the resources or an active scene have them.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fb::fuzz {

using TargetFn = int (*)(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;  // also the name of its corpus folder under fuzz/corpus/
  TargetFn run;
};

const std::vector<Target>& targets();
const Target* findTarget(std::string_view name);

// Removes the folder the file-reading targets write their inputs to.
void removeScratch();

}  // namespace fb::fuzz
