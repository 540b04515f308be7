/*
 * Hands a hundred tasks to a pool of one thread, then to one of four, and reads each result, and
 * one exception, back through the futures submit returns.
 */
#include "work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace cubecases {
namespace {

TEST(WorkPool, RunsEveryTaskAndHandsBackItsResultOrException) {
  for (int threads : {1, 4}) {
    work_pool pool(threads);
    EXPECT_EQ(pool.threads(), threads);
    std::atomic<int> ran{0};
    std::vector<std::future<int>> results;
    for (int task = 0; task < 100; ++task) {
      results.push_back(pool.submit([task, &ran] {
        ++ran;
        return task * task;
      }));
    }
    auto failing = pool.submit([]() -> int { throw std::runtime_error("task failed"); });
    for (int task = 0; task < 100; ++task) EXPECT_EQ(results[task].get(), task * task);
    EXPECT_THROW(failing.get(), std::runtime_error);
    // Every get() has returned by now, so all the increments are done.
    EXPECT_EQ(ran.load(), 100);
  }
}

}  // namespace
}  // namespace cubecases
