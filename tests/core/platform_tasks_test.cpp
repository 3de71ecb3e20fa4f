#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform.h"
#include "wait_for.h"

namespace {

// Tasks started in bursts from several threads at once, as overlapping page requests start them:
// every one runs, and exactly once.
TEST(PlatformTasksConcurrency, BurstsFromManyThreadsEachRunOnce) {
  constexpr int kStarters = 8, kTasksEach = 500, kTotal = kStarters * kTasksEach;
  struct counts {
    std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(kTotal);
    std::atomic<int> finished{0};
  };
  // Shared with the tasks, which may outlive a failed test.
  auto state = std::make_shared<counts>();
  std::atomic<int> refused{0};
  std::vector<std::thread> starters;
  for (int t = 0; t < kStarters; ++t)
    starters.emplace_back([&, t] {
      for (int i = 0; i < kTasksEach; ++i) {
        int k = t * kTasksEach + i;
        if (!platform::startTask([state, k] {
              state->runs[k]++;
              state->finished++;
            }))
          refused++;
      }
    });
  for (std::thread& s : starters) s.join();
  EXPECT_EQ(refused, 0);
  ASSERT_TRUE(waitFor([&] { return state->finished + refused == kTotal; }))
      << state->finished << " of " << kTotal << " tasks ran";
  for (int k = 0; k < kTotal; ++k) EXPECT_EQ(state->runs[k], 1) << k;
}

}  // namespace
