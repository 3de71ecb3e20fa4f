// Size and place of the launcher window: the arithmetic, kept free of Windows.
#pragma once

#include "geometry.h"

namespace layout {

// The launcher's client area in 96-DPI units.
inline constexpr geometry::pixelSize kClientUnits{940, 600};

// A size in 96-DPI units at the given DPI, multiplied before dividing, remainders dropped.
geometry::pixelSize scaledSize(geometry::pixelSize units, int dpi);

// The 940 x 600 client area at the given DPI.
geometry::pixelSize scaledClientSize(int dpi);

struct windowOrigin {
  int x;
  int y;
  bool operator==(const windowOrigin&) const = default;
};

// Top-left corner that centres a window of `outer` size on a screen of the given size, halves
// rounded down (towards minus infinity when the window is larger than the screen).
windowOrigin centredOrigin(int screenWidth, int screenHeight, geometry::pixelSize outer);

}  // namespace layout
