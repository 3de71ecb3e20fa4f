// The size of the game's window: the largest whole multiple of the movie's size that fits the
// primary display's work area.
#pragma once

#include <cstdint>

namespace launch {

// The primary display's work area in device-independent units, and the scale (system DPI / 96).
struct workAreaInfo {
  double width = 0;
  double height = 0;
  double scale = 1;
};

// The work area of a rectangle of that many pixels at that DPI; a failed query passes 0 × 0.
workAreaInfo scaledWorkArea(int32_t widthPx, int32_t heightPx, int dpi);

struct gameWindowSize {
  int width = 1400;
  int height = 800;
  bool shrunk = false;

  bool operator==(const gameWindowSize&) const = default;
};

// The largest whole multiple of 1400 × 800 that fits the work area less a margin, or what room
// there is within 640 × 400 .. 1400 × 800, marked shrunk.
gameWindowSize gameWindowFor(const workAreaInfo& area);

}  // namespace launch
