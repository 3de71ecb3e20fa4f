// Closing the launcher a moment after a play.
#pragma once

#include <chrono>

#include "view.h"

namespace launch {

// After the delay, on a thread of its own, has the window thread run Terminate. Never cancelled.
void startCloseTimer(view& w, std::chrono::milliseconds delay);

}  // namespace launch
