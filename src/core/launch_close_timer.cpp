#include "launch_close_timer.h"

#include <thread>

#include "page_host.h"
#include "platform.h"

namespace launch {

outcome<void> startCloseTimer(page::host& h, std::chrono::milliseconds delay) {
  bool started = platform::startTask([&h, delay] {
    std::this_thread::sleep_for(delay);
    h.dispatch([&h] { h.quit(); });
  });
  if (!started) return error::other("cannot start the close timer");
  return {};
}

}  // namespace launch
