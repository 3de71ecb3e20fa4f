#include "window_layout.h"

#include <cstdint>

namespace {
int floorHalf(int v) {
  return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

std::string joinPath(std::string base, const std::string& leaf) {
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  return base + leaf;
}
}  // namespace

windowSize scaledClientSize(int dpi) {
  // 64-bit products: an absurd DPI must not overflow into a negative size.
  auto scale = [dpi](int units) { return static_cast<int>(int64_t{dpi} * units / 96); };
  return {scale(940), scale(600)};
}

windowOrigin centredOrigin(int screenWidth, int screenHeight, windowSize outer) {
  return {floorHalf(screenWidth - outer.width), floorHalf(screenHeight - outer.height)};
}

std::string browserDataDir(const std::string& localAppData, const std::string& settingsDir) {
  const std::string& base = localAppData.empty() ? settingsDir : localAppData;
  return joinPath(joinPath(base, "Quellmar"), "WebView2");
}
