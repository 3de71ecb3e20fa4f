// Polls a condition until it holds or the time is up; true when it held.
#pragma once

#include <chrono>
#include <thread>

template <typename Pred>
bool waitFor(Pred ok, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!ok()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
