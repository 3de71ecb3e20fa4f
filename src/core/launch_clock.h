// The time the watch of a launch goes by: the steady clock in the product; tests put in a clock
// of their own so that they need not wait through real ticks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace launch {

class watchClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~watchClock() = default;
  virtual time_point now() = 0;
  // Blocks until `done()` holds or the clock reaches `until`. `lock` is held on entry and on
  // return, and `cv` is notified under its mutex whenever `done()` may have become true.
  virtual void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         time_point until, const std::function<bool()>& done) = 0;
};

// The steady clock, one for the whole process.
std::shared_ptr<watchClock> steadyClock();

}  // namespace launch
