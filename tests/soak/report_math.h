// The soak report's arithmetic: medians, least-squares slopes and the growth of one series over a
// launcher's life after its warm-up.
#pragma once

#include <optional>
#include <vector>

namespace soak {

struct point {
  double t = 0;  // seconds since the life began
  double v = 0;
};

// The median; none for no values.
std::optional<double> median(std::vector<double> values);

// The least-squares slope of v over t, per second; none for fewer than two distinct times.
std::optional<double> slope(const std::vector<point>& points);

// How one series moved in one life once warmed up: the median of its last `window` seconds less
// the median of its first `window` seconds after `warmup`, and the slope in between (per minute).
// None when the life does not reach warmup + 2 windows.
struct growth {
  double first = 0, last = 0;  // the two medians
  double perMinute = 0;        // slope over everything after the warm-up
  double span = 0;             // seconds after the warm-up
  double by() const { return last - first; }
};
std::optional<growth> growthAfterWarmup(const std::vector<point>& life, double warmup,
                                        double window);

}  // namespace soak
