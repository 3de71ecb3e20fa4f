#include "layout.h"

#include <gtest/gtest.h>

using namespace layout;

TEST(WindowLayout, ClientSizeScalesWithDpiDroppingRemainders) {
  struct {
    int dpi;
    geometry::pixelSize want;
  } cases[] = {
      {96, {940, 600}},
      {120, {1175, 750}},
      {144, {1410, 900}},
      {110, {1077, 687}},  // 1077.08 and 687.5: both truncated
      {192, {1880, 1200}},
      // Far beyond any screen: the products must not overflow 32 bits.
      {3000000, {29375000, 18750000}},
  };
  for (auto& c : cases) EXPECT_EQ(layout::scaledClientSize(c.dpi), c.want) << c.dpi;
}

TEST(WindowLayout, CentredOriginRoundsHalvesDown) {
  EXPECT_EQ(layout::centredOrigin(1920, 1080, {956, 639}), (layout::windowOrigin{482, 220}));
  EXPECT_EQ(layout::centredOrigin(1281, 1025, {940, 600}), (layout::windowOrigin{170, 212}));
  // A window larger than the screen: the corner goes off the screen, rounded towards minus
  // infinity like the odd positive case.
  EXPECT_EQ(layout::centredOrigin(800, 600, {941, 601}), (layout::windowOrigin{-71, -1}));
}
