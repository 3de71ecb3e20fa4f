// A clock for the launch watch that moves only when told, so that tests of the watch run without
// waiting through real ticks.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "launch_clock.h"
#include "wait_for.h"

// The thread that makes the clock runs the watch and never waits on it: each of its waits moves
// the time to the wait's end at once, running the actions due on the way. When `ending` says the
// player is on its way out, the watch waits for that for real first. Other threads (the
// follower after the deadline) wait until `advance` brings the time to the end of their wait.
class testClock : public launch::watchClock {
 public:
  using ms = std::chrono::milliseconds;

  time_point now() override {
    std::lock_guard lock(mu_);
    return now_;
  }
  ms elapsed() { return std::chrono::duration_cast<ms>(now() - time_point()); }

  void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, time_point until,
                 const std::function<bool()>& done) override {
    if (std::this_thread::get_id() == watch_) {
      watchWait(lock, cv, until, done);
      return;
    }
    {
      std::lock_guard c(mu_);
      ++waiting_;
    }
    for (;;) {
      if (done()) break;
      lock.unlock();
      bool reached;
      {
        // Short real waits: the end of the player comes from a thread that knows nothing of this
        // clock.
        std::unique_lock c(mu_);
        reached = moved_.wait_for(c, ms(5), [&] { return now_ >= until; });
      }
      lock.lock();
      if (reached) break;
    }
    std::lock_guard c(mu_);
    --waiting_;
  }

  // Runs `action` on the watch's thread when the time reaches `at`.
  void at(ms at, std::function<void()> action) {
    std::lock_guard c(mu_);
    actions_.emplace(time_point() + at, std::move(action));
  }

  // Moves the time on by `d`.
  void advance(ms d) {
    std::lock_guard c(mu_);
    now_ += d;
    moved_.notify_all();
  }

  // Once another thread waits on the clock, moves the time on by `d`.
  void advanceWaiter(ms d) {
    waitFor([&] { return waiting() > 0; });
    advance(d);
  }

  // How many threads other than the watch's wait on the clock now.
  int waiting() {
    std::lock_guard c(mu_);
    return waiting_;
  }

  std::function<bool()> ending;

 private:
  void watchWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, time_point until,
                 const std::function<bool()>& done) {
    for (;;) {
      if (done()) return;
      // Bounded, so that a watch that misses the end fails its test rather than hanging it.
      if (ending && ending() && cv.wait_for(lock, std::chrono::seconds(10), done)) return;
      std::function<void()> action;
      {
        std::lock_guard c(mu_);
        if (!actions_.empty() && actions_.begin()->first <= until) {
          now_ = std::max(now_, actions_.begin()->first);
          action = std::move(actions_.begin()->second);
          actions_.erase(actions_.begin());
        } else {
          now_ = std::max(now_, until);
        }
        moved_.notify_all();
      }
      if (!action) return;
      action();
    }
  }

  std::thread::id watch_ = std::this_thread::get_id();
  std::mutex mu_;
  std::condition_variable moved_;
  time_point now_{};
  int waiting_ = 0;
  std::multimap<time_point, std::function<void()>> actions_;
};
