/*
 * Works out the launcher window's size, its centred position and its data folders from plain
 * values passed in, without asking the system for anything.
 */
#include "window_layout.h"

#include <cstdint>

#include "paths.h"
#include "product.h"

namespace layout {

namespace {
// Plain division rounds towards zero, so negative values take their own branch: -5 gives -3, where
// -5 / 2 would give -2.
int floorHalf(int v) {
  return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

}  // namespace

// Multiplying first keeps fractional scales: 940 x 600 at 144 DPI gives 1410 x 900, while 144 / 96
// alone would drop to 1.
pixelSize scaledSize(pixelSize units, int dpi) {
  // 64-bit products: an absurd DPI must not overflow into a negative size.
  auto scale = [dpi](int32_t n) { return static_cast<int32_t>(int64_t{dpi} * n / 96); };
  return {scale(units.width), scale(units.height)};
}

pixelSize scaledClientSize(int dpi) {
  return scaledSize(kClientUnits, dpi);
}

windowOrigin centredOrigin(int screenWidth, int screenHeight, pixelSize outer) {
  return {floorHalf(screenWidth - outer.width), floorHalf(screenHeight - outer.height)};
}

std::string machineDataDir(const std::string& localAppData, const std::string& settingsDir) {
  const std::string& base = localAppData.empty() ? settingsDir : localAppData;
  return paths::join(paths::style::windows, {base, QLM_PRODUCT_NAME});
}

std::string browserDataDir(const std::string& localAppData, const std::string& settingsDir) {
  return paths::join(paths::style::windows,
                     {machineDataDir(localAppData, settingsDir), "WebView2"});
}

}  // namespace layout
