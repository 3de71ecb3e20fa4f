// Closing the launcher a moment after a play.
#pragma once

#include <chrono>

#include "outcome.h"

namespace page {
class host;  // page_host.h
}

namespace launch {

// After the delay, on a thread of its own, has the window thread end the page's loop. Never
// cancelled. Fails when no thread could be started: the launcher then stays open.
outcome::of<void> startCloseTimer(page::host& h, std::chrono::milliseconds delay);

}  // namespace launch
