// Game window search over X11: the top-level windows a player would see as a process's own.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <vector>

#include "x11_display.h"

namespace lnx {

// The process that made a window: the X-Resource extension's answer for the client that created
// it, else its _NET_WM_PID when its WM_CLIENT_MACHINE names this host; 0 when neither says.
pid_t windowPid(const x11Connection& x, Window w);

// The client windows of the top level (inside a window manager's frame or directly on the root)
// that belong to `pid` and are viewable, neither override-redirect nor transient for another
// window; topmost first.
std::vector<Window> gameWindows(const x11Connection& x, pid_t pid);

}  // namespace lnx
