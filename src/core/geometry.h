// Rectangles and sizes in pixels, as the window systems give them.
#pragma once

#include <cstdint>

namespace geometry {

// Edges as a Win32 RECT has them: right and bottom just outside.
struct rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const rect&) const = default;
};

struct pixelSize {
  std::int32_t width = 0, height = 0;
  bool operator==(const pixelSize&) const = default;
};

}  // namespace geometry
