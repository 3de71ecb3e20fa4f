// The soak verdict's arithmetic: what counts as growth of a series over a launcher's life.
#include "report_math.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace soak;

namespace {

TEST(SoakReport, MedianAndSlope) {
  EXPECT_FALSE(median({}));
  EXPECT_EQ(median({3, 1, 2}), 2);
  EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
  EXPECT_FALSE(slope({{1, 5}}));
  EXPECT_FALSE(slope({{1, 5}, {1, 7}})) << "one time only";
  EXPECT_DOUBLE_EQ(*slope({{0, 10}, {60, 70}, {120, 130}}), 1.0);
  EXPECT_DOUBLE_EQ(*slope({{0, 5}, {10, 5}, {20, 5}}), 0.0);
}

// Ten minutes sampled every five seconds, after two minutes of warm-up.
std::vector<point> life(double (*value)(double t), double seconds = 600) {
  std::vector<point> out;
  for (double t = 0; t <= seconds; t += 5) out.push_back({t, value(t)});
  return out;
}

TEST(SoakReport, GrowthIsJudgedAfterTheWarmupOnMediansOfTheEnds) {
  // The warm-up's own climb does not count.
  auto flat =
      growthAfterWarmup(life([](double t) { return t < 120 ? t * 100 : 50000.0; }), 120, 120);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->by(), 0);
  EXPECT_NEAR(flat->perMinute, 0, 1e-9);

  // A steady leak: 100 a minute from the warm-up on is 600 between the ends' middles.
  auto leak = growthAfterWarmup(life([](double t) { return 1000 + t * 100 / 60; }), 120, 120);
  ASSERT_TRUE(leak);
  EXPECT_NEAR(leak->by(), 600, 10);
  EXPECT_NEAR(leak->perMinute, 100, 1e-6);
  EXPECT_NEAR(leak->span, 480, 1e-9);

  // Swings with games and pages: the medians see through a spike at either end.
  auto swings = growthAfterWarmup(
      life([](double t) { return (t > 130 && t < 150) || t > 590 ? 90000.0 : 80000.0; }), 120, 120);
  ASSERT_TRUE(swings);
  EXPECT_EQ(swings->by(), 0);

  // A life that does not reach two windows past the warm-up is not judged.
  EXPECT_FALSE(growthAfterWarmup(life([](double) { return 1.0; }, 300), 120, 120));
  EXPECT_FALSE(growthAfterWarmup({}, 120, 120));
}

}  // namespace
