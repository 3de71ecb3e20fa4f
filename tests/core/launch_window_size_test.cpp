#include "launch_window_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace launch;

namespace {

TEST(WindowSize, WorkAreaTable) {
  struct row {
    int32_t w, h;
    int dpi;
    gameWindowSize want;
  } rows[] = {
      {1920, 1040, 96, {1400, 800, false}},
      {1920, 1040, 144, {1400, 800, false}},
      {3840, 2120, 96, {2800, 1600, false}},
      {3840, 2088, 144, {2800, 1600, false}},
      {1424, 848, 96, {1400, 800, false}},
      {1423, 848, 96, {1399, 800, true}},
      {1366, 728, 96, {1342, 680, true}},
      {600, 400, 96, {640, 400, true}},  // larger than the work area
      {0, 0, 96, {1400, 800, false}},    // the query failed
      {0, 0, 144, {1400, 800, false}},
      {-1920, 1040, 96, {1400, 800, false}},
      // Factor 1 at 120 DPI with a margin that is not whole in pixels: 1816 × 1010 -> 1786 × 950.
      {1816, 1010, 120, {1400, 800, false}},
      // Wide but low: the height decides.
      {7680, 848, 96, {1400, 800, false}},
      {7680, 847, 96, {1400, 799, true}},
      // Tall but narrow: the width decides.
      {1400, 4000, 96, {1376, 800, true}},
      // Huge: a shrunk window never goes below 640 × 400 nor beyond 1400 × 800.
      {100, 100, 96, {640, 400, true}},
      {5000, 700, 96, {1400, 652, true}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(launch::gameWindowFor(launch::scaledWorkArea(r.w, r.h, r.dpi)), r.want)
        << r.w << " x " << r.h << " at " << r.dpi;
  }
}

TEST(WindowSize, ScaleBelowOneCountsAsOneAndNonsenseFallsBack) {
  EXPECT_EQ(launch::gameWindowFor({1920, 1040, 0.5}), (launch::gameWindowSize{1400, 800, false}));
  EXPECT_EQ(launch::gameWindowFor({1366, 728, 0}), (launch::gameWindowSize{1342, 680, true}));
  EXPECT_EQ(launch::gameWindowFor({std::nan(""), 1040, 1}),
            (launch::gameWindowSize{1400, 800, false}));
  // The largest rectangle a work area can describe still gives a defined size.
  auto huge = launch::gameWindowFor(launch::scaledWorkArea(INT32_MAX, INT32_MAX, 96));
  EXPECT_FALSE(huge.shrunk);
  EXPECT_GT(huge.width, 1400);
  EXPECT_EQ(huge.width / 1400 * 800, huge.height);
}

}  // namespace
