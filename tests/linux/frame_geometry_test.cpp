// Frame and work-area arithmetic over property values any client can set, extremes included.
#include "frame_geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using lnx::frameExtents;

TEST(FrameGeometry, FramedRectIsExactOrNone) {
  const std::uint32_t huge = 0xffffffffu;
  struct {
    std::int32_t x, y, w, h;
    // Ordered left, right, top, bottom.
    frameExtents e;
    // Edges, not a size: x 5 less the left extent 1 gives 4, and 5 + 800 + 1 gives the right edge
    // 806. An edge that does not fit in an int leaves no rect.
    std::optional<geometry::rect> want;
  } cases[] = {
      {5, 5, 800, 600, {1, 1, 20, 5}, geometry::rect{4, -15, 806, 610}},
      {0, 0, 800, 600, {}, geometry::rect{0, 0, 800, 600}},
      // Extents of 2^32 - 1 are no frame of any window manager, and no screen holds the result.
      {5, 5, 800, 600, {huge, huge, huge, huge}, std::nullopt},
      {5, 5, 800, 600, {0, huge, 0, 0}, std::nullopt},
      {INT_MAX - 10, 0, 100, 100, {}, std::nullopt},
      {INT_MIN, INT_MIN, 1, 1, {1, 0, 0, 0}, std::nullopt},
      {INT_MIN + 1,
       INT_MIN + 1,
       1,
       1,
       {1, 0, 1, 0},
       geometry::rect{INT_MIN, INT_MIN, INT_MIN + 2, INT_MIN + 2}},
  };
  for (auto& c : cases)
    EXPECT_EQ(lnx::framedRect(c.x, c.y, c.w, c.h, c.e), c.want) << c.x << "," << c.y;

  EXPECT_EQ(lnx::clientCorner(100, 50, {1, 1, 20, 5}), (std::pair{101, 70}));
  EXPECT_EQ(lnx::clientCorner(INT_MAX, 0, {1, 0, 0, 0}), std::nullopt);
  // Added in 32 bits, this extent would wrap to -1 and pass for a corner.
  EXPECT_EQ(lnx::clientCorner(0, 0, {huge, 0, huge, 0}), std::nullopt);
}

TEST(FrameGeometry, ExtentsNeedExactlyFourItems) {
  EXPECT_EQ(lnx::extentsFrom({1, 2, 3, 4}).bottom, 4u);
  // A short list yields zero extents, not the items it does hold.
  EXPECT_EQ(lnx::extentsFrom({1, 2, 3}).left, 0u);
  EXPECT_EQ(lnx::extentsFrom({0xffffffffUL, 0, 0, 0}).left, 0xffffffffu);
}

TEST(FrameGeometry, WorkAreaIsClippedToTheScreenWhateverItsValues) {
  const geometry::rect screen{0, 0, 1920, 1080};
  const unsigned long huge = 0xffffffffUL;
  struct {
    // Four values for each desktop: x, y, width, height. Desktop 1 reads the second four.
    std::vector<unsigned long> areas;
    unsigned long desktop;
    // Edges again: y 24 and height 1056 end at 1080. A position is read as signed 32-bit, so huge
    // - 255 is -256, and a width of 800 from there ends at 544. When nothing of the area is left
    // on the screen, the whole screen is the answer.
    geometry::rect want;
  } cases[] = {
      {{0, 24, 1920, 1056}, 0, {0, 24, 1920, 1080}},
      {{0, 0, 1920, 1080, 100, 0, 1820, 1080}, 1, {100, 0, 1920, 1080}},
      {{0, 24, 1920, 1056}, 5, {0, 24, 1920, 1080}},  // no such desktop: the first
      {{}, 0, screen},
      {{0x7fffffffUL, 0x7fffffffUL, huge, huge}, 0, screen},  // wholly off the screen
      {{huge - 255, 0, huge, 1080}, 0, screen},               // from -256, 2^32 - 1 wide
      {{huge - 255, huge - 255, 800, 600}, 0, {0, 0, 544, 344}},
      {{10, 10, 0, 0}, 0, screen},
  };
  for (auto& c : cases)
    EXPECT_EQ(lnx::workAreaWithin(screen, c.areas, c.desktop), c.want)
        << (c.areas.empty() ? 0 : c.areas[0]);
}

}  // namespace
