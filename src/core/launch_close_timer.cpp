/*
 * Sleeps on a separate task, then dispatches the quit through the host. The host is captured by
 * reference, so it must outlive the delay.
 */
#include "launch_close_timer.h"

#include <thread>

#include "page_host.h"
#include "platform.h"

namespace launch {

outcome::of<void> startCloseTimer(page::host& h, std::chrono::milliseconds delay) {
  auto started = platform::startTask([&h, delay] {
    std::this_thread::sleep_for(delay);
    h.dispatch([&h] { h.quit(); });
  });
  if (!started) return outcome::error::other("cannot start the close timer");
  return {};
}

}  // namespace launch
