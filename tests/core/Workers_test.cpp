// Work spread over the worker pool: every part runs once and the call returns only when all have,
// from the main thread or from inside worker jobs that all spread at once (the caller takes parts
// itself, so nothing waits for a worker that is waiting too), and a part's exception comes back to
// the caller once the other parts are done.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/Workers.h"

TEST(WorkersTest, SpreadRunsEveryPartOnceBeforeItReturns) {
  for (std::size_t count : {0u, 1u, 2u, 7u, 300u}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> runs(count);
    eng::Workers::spread(count, [&](std::size_t i) { runs[i].fetch_add(1); });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << "part " << i;
  }
}

TEST(WorkersTest, SpreadInsideEveryWorkerAtOnceFinishes) {
  // More jobs than workers, each spreading parts of its own: every worker may be inside a spread.
  const std::size_t jobs = eng::Workers::threadCount() + 3, parts = 40;
  auto runs = std::make_shared<std::vector<std::atomic<int>>>(jobs * parts);
  auto finished = std::make_shared<std::atomic<std::size_t>>(0);
  for (std::size_t j = 0; j < jobs; ++j)
    eng::Workers::submit([runs, finished, j, parts] {
      eng::Workers::spread(parts, [&](std::size_t i) { (*runs)[j * parts + i].fetch_add(1); });
      // Every part of this job is done by the time its spread returns.
      for (std::size_t i = 0; i < parts; ++i)
        if ((*runs)[j * parts + i].load() != 1) return;
      finished->fetch_add(1);
    });
  eng::Workers::drain();
  EXPECT_EQ(finished->load(), jobs);
  for (std::size_t k = 0; k < runs->size(); ++k) EXPECT_EQ((*runs)[k].load(), 1) << "part " << k;
}

TEST(WorkersTest, APartsExceptionComesBackOnceEveryPartIsDone) {
  std::vector<std::atomic<int>> runs(50);
  std::atomic<bool> returned{false};
  try {
    eng::Workers::spread(runs.size(), [&](std::size_t i) {
      runs[i].fetch_add(1);
      EXPECT_FALSE(returned.load()) << "part " << i << " ran after the call returned";
      if (i == 3) throw std::runtime_error("part 3 failed");
    });
    ADD_FAILURE() << "the exception was lost";
  } catch (const std::runtime_error& e) {
    returned = true;
    EXPECT_STREQ(e.what(), "part 3 failed");
  }
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "part " << i;
}
