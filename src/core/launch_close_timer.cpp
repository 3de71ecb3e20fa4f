#include "launch_close_timer.h"

#include <stdexcept>
#include <thread>

#include "platform.h"

namespace launch {

void startCloseTimer(view& w, std::chrono::milliseconds delay) {
  bool started = platform::startTask([&w, delay] {
    std::this_thread::sleep_for(delay);
    w.Dispatch([&w] { w.Terminate(); });
  });
  if (!started) throw std::runtime_error("cannot start the close timer");
}

}  // namespace launch
