// Integer arithmetic that says when a result leaves its type rather than overflowing: values
// from another program (window geometry, properties) may be anything.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace checked {

// `v` as a 32-bit signed integer; none when it does not fit. Sums and differences of a few
// 32-bit values, signed or unsigned, are exact in 64 bits and narrowed here.
inline std::optional<std::int32_t> fit32(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace checked
