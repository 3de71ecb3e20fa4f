#include "launch_clock.h"

namespace launch {

namespace {

class steady : public watchClock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, time_point until,
                 const std::function<bool()>& done) override {
    // Returns at once if done() already holds, and checks it again after each wake-up, so a
    // spurious one does not end the wait.
    cv.wait_until(lock, until, done);
  }
};

}  // namespace

std::shared_ptr<watchClock> steadyClock() {
  // Created on the first call, which the language makes thread-safe.
  static const auto clock = std::make_shared<steady>();
  return clock;
}

}  // namespace launch
