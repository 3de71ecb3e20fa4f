// The product's icon images, PNG-encoded as in assets/icons and carried inside the executable.
#pragma once

#include <array>
#include <cstddef>

namespace iconpngs {

struct png {
  const unsigned char* data;
  std::size_t size;
  int px;  // square
};

// Smallest first.
extern const std::array<png, 9> all;

}  // namespace iconpngs
