// A page host's loop for a test: run until something in the test quits it, with a watchdog that
// quits it after a limit so that a test that misses its end fails instead of hanging.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "page_host.h"

// False when the watchdog had to end the loop.
inline bool runWatched(page::host& host, std::chrono::seconds limit = std::chrono::seconds(30)) {
  std::atomic<bool> done{false}, timedOut{false};
  std::thread watchdog([&] {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!done) {
      timedOut = true;
      host.dispatch([&host] { host.quit(); });
    }
  });
  host.run();
  done = true;
  watchdog.join();
  return !timedOut;
}
