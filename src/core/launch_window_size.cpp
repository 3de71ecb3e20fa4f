#include "launch_window_size.h"

#include <algorithm>
#include <cmath>

namespace launch {

namespace {
constexpr double kBaseWidth = 1400, kBaseHeight = 800;
constexpr double kMarginWidth = 24, kMarginHeight = 48;
constexpr double kMinWidth = 640, kMinHeight = 400;
}  // namespace

workAreaInfo scaledWorkArea(int32_t widthPx, int32_t heightPx, int dpi) {
  double s = dpi / 96.0;
  return {widthPx / s, heightPx / s, s};
}

gameWindowSize gameWindowFor(const workAreaInfo& area) {
  double s = area.scale < 1 ? 1 : area.scale;
  // NaN fails these tests too, and falls back.
  if (!(area.width > 0) || !(area.height > 0)) return {};
  double W = std::floor((area.width - kMarginWidth) * s);
  double H = std::floor((area.height - kMarginHeight) * s);
  double k = std::floor(std::min(W / kBaseWidth, H / kBaseHeight));
  if (k >= 1) {
    // Only a nonsensical work area reaches the cap; it keeps the conversion to int defined.
    k = std::min(k, std::floor(INT32_MAX / kBaseWidth));
    return {static_cast<int>(k * kBaseWidth), static_cast<int>(k * kBaseHeight), false};
  }
  return {static_cast<int>(std::clamp(W, kMinWidth, kBaseWidth)),
          static_cast<int>(std::clamp(H, kMinHeight, kBaseHeight)), true};
}

}  // namespace launch
