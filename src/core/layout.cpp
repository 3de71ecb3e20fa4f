#include "layout.h"

#include <cstdint>

namespace layout {

namespace {
int floorHalf(int v) {
  return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

}  // namespace

geometry::pixelSize scaledSize(geometry::pixelSize units, int dpi) {
  // 64-bit products: an absurd DPI must not overflow into a negative size.
  auto scale = [dpi](int32_t n) { return static_cast<int32_t>(int64_t{dpi} * n / 96); };
  return {scale(units.width), scale(units.height)};
}

geometry::pixelSize scaledClientSize(int dpi) {
  return scaledSize(kClientUnits, dpi);
}

windowOrigin centredOrigin(int screenWidth, int screenHeight, geometry::pixelSize outer) {
  return {floorHalf(screenWidth - outer.width), floorHalf(screenHeight - outer.height)};
}

}  // namespace layout
