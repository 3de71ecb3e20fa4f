// Size, place and browser folder of the launcher window: the arithmetic, kept free of Windows.
#pragma once

#include <string>

#include "geometry.h"

namespace layout {

// The launcher's client area in 96-DPI units.
inline constexpr pixelSize kClientUnits{940, 600};

// A size in 96-DPI units at the given DPI, multiplied before dividing, remainders dropped.
pixelSize scaledSize(pixelSize units, int dpi);

// The 940 x 600 client area at the given DPI.
pixelSize scaledClientSize(int dpi);

struct windowOrigin {
  int x;
  int y;
  bool operator==(const windowOrigin&) const = default;
};

// Top-left corner that centres a window of `outer` size on a screen of the given size, halves
// rounded down (towards minus infinity when the window is larger than the screen).
windowOrigin centredOrigin(int screenWidth, int screenHeight, pixelSize outer);

// The folder of what belongs to this machine rather than to the user's roaming settings:
// LOCALAPPDATA\Quellmar, or inside the settings folder when LOCALAPPDATA is empty.
std::string machineDataDir(const std::string& localAppData, const std::string& settingsDir);

// The browser's user-data folder: "WebView2" in the machine's folder.
std::string browserDataDir(const std::string& localAppData, const std::string& settingsDir);

}  // namespace layout
