#include "launch_close_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_browser.h"

namespace {

using namespace std::chrono_literals;
using clock_ = std::chrono::steady_clock;

TEST(CloseTimer, TerminatesOnTheWindowThreadAfterTheDelay) {
  fakePage w;  // quit throws off its window thread
  auto start = clock_::now();
  ASSERT_TRUE(launch::startCloseTimer(w.host, 300ms));
  std::this_thread::sleep_for(200ms);
  // Only a look taken before the delay had passed can say it came too early.
  bool quitted = w.browser.quitted();
  if (clock_::now() - start < 300ms) EXPECT_FALSE(quitted);
  while (!w.browser.quitted() && clock_::now() - start < 5s) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(w.browser.quitted());
  EXPECT_GE(clock_::now() - start, 300ms);
}

}  // namespace
