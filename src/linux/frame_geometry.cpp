/*
 * Converts between a window's client area and its framed outline, and picks the usable part of the
 * screen, from numbers other programs may have set. Sums are done in 64 bits and then either
 * checked for fitting 32 bits or clipped to the screen. extentsFrom supplies the frame widths that
 * framedRect and clientCorner take.
 */
#include "frame_geometry.h"

#include <algorithm>

#include "checked_int.h"

namespace lnx {

frameExtents extentsFrom(const std::vector<unsigned long>& items) {
  if (items.size() != 4) return {};
  // An unsigned long can be wider than the 32-bit item it carries, so only the low half counts.
  auto at = [&](int i) { return static_cast<std::uint32_t>(items[i] & 0xffffffffUL); };
  return {at(0), at(1), at(2), at(3)};
}

std::optional<geometry::rect> framedRect(std::int32_t x, std::int32_t y, std::int32_t w,
                                         std::int32_t h, const frameExtents& e) {
  // A client at x = 100, 800 wide, with 4-pixel borders gives left 96 and right 904.
  auto left = checked::fit32(std::int64_t{x} - e.left);
  auto top = checked::fit32(std::int64_t{y} - e.top);
  auto right = checked::fit32(std::int64_t{x} + w + e.right);
  auto bottom = checked::fit32(std::int64_t{y} + h + e.bottom);
  if (!left || !top || !right || !bottom) return std::nullopt;
  return geometry::rect{*left, *top, *right, *bottom};
}

std::optional<std::pair<std::int32_t, std::int32_t>> clientCorner(std::int32_t x, std::int32_t y,
                                                                  const frameExtents& e) {
  // The inverse of framedRect's corner: a frame wanted at 96 with a left border of 4 puts the
  // client at 100.
  auto cx = checked::fit32(std::int64_t{x} + e.left);
  auto cy = checked::fit32(std::int64_t{y} + e.top);
  if (!cx || !cy) return std::nullopt;
  return std::pair{*cx, *cy};
}

geometry::rect workAreaWithin(const geometry::rect& screen, const std::vector<unsigned long>& areas,
                              unsigned long desktop) {
  if (areas.size() < 4) return screen;
  // An index past the last complete group of four falls back to the first desktop's area.
  if (desktop >= areas.size() / 4) desktop = 0;
  // Items are unsigned longs holding 32-bit values; a negative origin comes back as a large one.
  auto item = [&](unsigned long k) { return areas[desktop * 4 + k] & 0xffffffffUL; };
  // Narrowing to a signed type restores negative origins, so 0xFFFFFFFF becomes -1; width and
  // height stay unsigned.
  std::int64_t x = static_cast<std::int32_t>(item(0)), y = static_cast<std::int32_t>(item(1));
  std::int64_t right = x + static_cast<std::int64_t>(item(2));
  std::int64_t bottom = y + static_cast<std::int64_t>(item(3));
  // Clipped in 64 bits to the screen, whose edges are 32-bit: every edge left then fits.
  std::int64_t l = std::max<std::int64_t>(x, screen.left),
               t = std::max<std::int64_t>(y, screen.top);
  std::int64_t r = std::min<std::int64_t>(right, screen.right);
  std::int64_t b = std::min<std::int64_t>(bottom, screen.bottom);
  // An area of zero size or wholly off the screen leaves nothing after clipping, and the whole
  // screen is used instead.
  if (r <= l || b <= t) return screen;
  return geometry::rect{static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
                        static_cast<std::int32_t>(r), static_cast<std::int32_t>(b)};
}

}  // namespace lnx
