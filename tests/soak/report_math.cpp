/*
 * Computes medians and least-squares slopes, and combines them to measure how a series grew once
 * its warm-up is dropped. growthAfterWarmup filters the points, then hands the values at both ends
 * to median and everything kept to slope. Points must come in time order, because the last one
 * kept is taken as the end.
 */
#include "report_math.h"

#include <algorithm>

namespace soak {

std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<double> slope(const std::vector<point>& points) {
  if (points.size() < 2) return std::nullopt;
  double mt = 0, mv = 0;
  for (const point& p : points) {
    mt += p.t;
    mv += p.v;
  }
  mt /= double(points.size());
  mv /= double(points.size());
  double num = 0, den = 0;
  for (const point& p : points) {
    num += (p.t - mt) * (p.v - mv);
    den += (p.t - mt) * (p.t - mt);
  }
  if (den == 0) return std::nullopt;
  return num / den;
}

std::optional<growth> growthAfterWarmup(const std::vector<point>& life, double warmup,
                                        double window) {
  std::vector<point> after;
  for (const point& p : life)
    if (p.t >= warmup) after.push_back(p);
  if (after.empty()) return std::nullopt;
  const double end = after.back().t;
  // With warmup and window both 120, the last sample must be at 360 or later, so the two windows
  // share no point.
  if (end - warmup < 2 * window) return std::nullopt;
  std::vector<double> first, last;
  for (const point& p : after) {
    if (p.t < warmup + window) first.push_back(p.v);
    if (p.t > end - window) last.push_back(p.v);
  }
  growth g;
  g.first = median(first).value_or(0);
  g.last = median(last).value_or(0);
  g.perMinute = slope(after).value_or(0) * 60;
  g.span = end - warmup;
  return g;
}

}  // namespace soak
