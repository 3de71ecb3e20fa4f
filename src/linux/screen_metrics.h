// The X screen as the game's size and centring need it: DPI, work area.
#pragma once

#include <optional>
#include <vector>

#include "branding.h"
#include "geometry.h"
#include "launch_window_size.h"
#include "x11_display.h"

namespace lnx {

// The X resource Xft.dpi, rounded, when it is at least 96; else 96.
int systemDPI(const x11Connection& x);

// The whole default screen.
geometry::rect screenRect(const x11Connection& x);

// The current desktop's _NET_WORKAREA within the screen; the screen when the window manager
// publishes none.
geometry::rect workAreaRect(const x11Connection& x);

// The monitors as RandR lists them, the primary one first; the whole screen when RandR lists
// none.
std::vector<geometry::rect> monitorRects(const x11Connection& x);

// The monitor that shares the most area with `r` (the first one when none does) and its part of
// the work area: _NET_WORKAREA spans every monitor.
branding::monitorAreas monitorNearest(const x11Connection& x, const geometry::rect& r);

// The primary monitor's work area in device-independent units and the scale, for the game's
// size; 0 x 0 when no display is reachable.
launch::workAreaInfo workArea();

}  // namespace lnx
