/*
 * Measures the X screen: DPI from the resource string, monitors from RandR, the work area from
 * root window properties. workArea ties these together over a connection of its own, cutting the
 * desktop-wide work area down to the first monitor listed. Of the functions handed a connection,
 * only systemDPI accepts one that is not open.
 */
#include "screen_metrics.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame_geometry.h"

namespace lnx {

int systemDPI(const x11Connection& x) {
  constexpr int kBase = 96;
  if (!x) return kBase;
  const char* db = XResourceManagerString(x.get());
  if (!db) return kBase;
  // The resource string is "name:\tvalue" lines; Xft.dpi is the desktop's chosen DPI.
  const char* p = std::strstr(db, "Xft.dpi:");
  // The match must start a line, or the tail of a longer resource name would pass for it.
  if (!p || (p != db && p[-1] != '\n')) return kBase;
  double v = std::strtod(p + std::strlen("Xft.dpi:"), nullptr);
  // Written negated so that NaN fails too; text that is no number parses as 0 and also gives 96.
  if (!(v >= kBase) || v > 10 * kBase) return kBase;
  return static_cast<int>(std::lround(v));
}

geometry::rect screenRect(const x11Connection& x) {
  int s = DefaultScreen(x.get());
  return {0, 0, DisplayWidth(x.get(), s), DisplayHeight(x.get(), s)};
}

geometry::rect workAreaRect(const x11Connection& x) {
  auto desk = cardinals(x.get(), x.root(), x.atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL, 1);
  auto areas = cardinals(x.get(), x.root(), x.atom("_NET_WORKAREA"), XA_CARDINAL);
  return workAreaWithin(screenRect(x), areas.value_or(std::vector<unsigned long>{}),
                        desk && !desk->empty() ? (*desk)[0] : 0);
}

namespace {

geometry::rect intersect(const geometry::rect& a, const geometry::rect& b) {
  geometry::rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
  // Rectangles that only touch count as disjoint; the empty result has area 0.
  if (r.right <= r.left || r.bottom <= r.top) return {};
  return r;
}

std::int64_t area(const geometry::rect& r) {
  return std::int64_t{r.right - r.left} * (r.bottom - r.top);
}

}  // namespace

std::vector<geometry::rect> monitorRects(const x11Connection& x) {
  std::vector<geometry::rect> out;
  int event = 0, error = 0, n = 0;
  if (XRRQueryExtension(x.get(), &event, &error)) {
    if (XRRMonitorInfo* m = XRRGetMonitors(x.get(), x.root(), True, &n)) {
      for (int i = 0; i < n; ++i) {
        geometry::rect r{m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height};
        if (area(r) <= 0) continue;
        if (m[i].primary)
          out.insert(out.begin(), r);
        else
          out.push_back(r);
      }
      XRRFreeMonitors(m);
    }
  }
  // Never empty on return, so callers may take front() unchecked.
  if (out.empty()) out.push_back(screenRect(x));
  return out;
}

branding::monitorAreas monitorNearest(const x11Connection& x, const geometry::rect& r) {
  std::vector<geometry::rect> monitors = monitorRects(x);
  const geometry::rect* best = &monitors.front();
  // Strictly greater, so a tie keeps the earlier monitor, the primary one if listed.
  for (const geometry::rect& m : monitors)
    if (area(intersect(m, r)) > area(intersect(*best, r))) best = &m;
  geometry::rect work = intersect(workAreaRect(x), *best);
  // With monitor 0..1920 by 0..1080 and work area 0..3840 by 40..1080, the work part is 1920 x
  // 1040.
  return {*best, area(work) > 0 ? work : *best};
}

launch::workAreaInfo workArea() {
  x11Connection x;
  if (!x) return launch::scaledWorkArea(0, 0, 96);
  geometry::rect primary = monitorRects(x).front();
  geometry::rect r = monitorNearest(x, primary).work;
  return launch::scaledWorkArea(r.right - r.left, r.bottom - r.top, systemDPI(x));
}

}  // namespace lnx
