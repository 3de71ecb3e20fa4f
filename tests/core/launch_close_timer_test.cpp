#include "launch_close_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_view.h"

namespace {

using namespace std::chrono_literals;
using clock_ = std::chrono::steady_clock;

TEST(CloseTimer, TerminatesOnTheWindowThreadAfterTheDelay) {
  fakeView w;  // Terminate throws off its window thread
  auto start = clock_::now();
  launch::startCloseTimer(w, 300ms);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(w.terminated());
  while (!w.terminated() && clock_::now() - start < 5s) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(w.terminated());
  EXPECT_GE(clock_::now() - start, 300ms);
}

}  // namespace
