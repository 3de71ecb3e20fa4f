#include "launch_close_timer.h"

#include <stdexcept>
#include <thread>

#include "page_host.h"
#include "platform.h"

namespace launch {

void startCloseTimer(page::host& h, std::chrono::milliseconds delay) {
  bool started = platform::startTask([&h, delay] {
    std::this_thread::sleep_for(delay);
    h.dispatch([&h] { h.quit(); });
  });
  if (!started) throw std::runtime_error("cannot start the close timer");
}

}  // namespace launch
