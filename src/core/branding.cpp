#include "branding.h"

namespace branding {

namespace {

// Signed 32-bit arithmetic as the window system does it, wrapping instead of overflowing into
// undefined behaviour for absurd rectangles.
std::int32_t add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t sub32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

geometry::pixelSize sizeOf(const geometry::rect& r) {
  return {sub32(r.right, r.left), sub32(r.bottom, r.top)};
}

}  // namespace

centred centerWindow(windowSystem& ws, windowId w) {
  std::optional<geometry::rect> read = ws.windowRect(w);
  if (!read) return {geometry::rect{}, false};
  const geometry::rect r = *read;
  if (ws.isMaximized(w)) return {r, true};
  if (ws.isMinimized(w)) return {r, false};
  std::optional<monitorAreas> mon = ws.monitorOf(w);
  if (!mon) return {r, false};

  const geometry::pixelSize size = sizeOf(r);
  const geometry::pixelSize monSize = sizeOf(mon->monitor);
  // Covers its monitor from the top-left corner on: a full-screen game, left where it is.
  if (mon->monitor.left >= r.left && mon->monitor.top >= r.top && monSize.width <= size.width &&
      monSize.height <= size.height)
    return {r, true};

  const geometry::pixelSize work = sizeOf(mon->work);
  // Integer division truncates toward zero, so an odd surplus shifts a too-wide window right.
  std::int32_t x = add32(mon->work.left, sub32(work.width, size.width) / 2);
  std::int32_t y = add32(mon->work.top, sub32(work.height, size.height) / 2);
  // The title bar must stay reachable; the sides may overhang equally.
  if (y < mon->work.top) y = mon->work.top;
  if (x != r.left || y != r.top) ws.moveWindow(w, x, y);
  return {r, true};
}

void brandingPass(windowSystem& ws, state& st, const brandIcons& icons) {
  const std::vector<windowId> windows = ws.windowsToBrand();
  if (!windows.empty()) st.windowSeen = true;
  for (windowId w : windows) {
    // Tried once per window, whatever the outcome: a failure would fail again.
    if (st.identified.insert(w).second) ws.setIdentity(w);

    if (ws.now() - st.start < centringPeriod) {
      geometry::pixelSize now = sizeOf(ws.windowRect(w).value_or(geometry::rect{}));
      auto it = st.centredSize.find(w);
      geometry::pixelSize last = it == st.centredSize.end() ? geometry::pixelSize{} : it->second;
      if (now != last) {
        centred c = centerWindow(ws, w);
        if (c.ok) st.centredSize[w] = sizeOf(c.r);
      }
    }

    if (ws.title(w) != brandTitle) ws.setTitle(w);

    for (auto [kind, mine] : {std::pair{iconKind::bigIcon, icons.bigIcon},
                              std::pair{iconKind::smallIcon, icons.smallIcon}}) {
      if (!mine) continue;
      std::optional<iconId> current = ws.icon(w, kind);
      if (current && *current != *mine) ws.setIcon(w, kind, *mine);
    }
  }
}

void followLog(windowSystem& ws, state& st) {
  if (st.ended || st.windowSeen || st.logDone) return;
  if (!st.logFailedAt) {
    std::optional<std::string> more = ws.logGrowth();
    if (!more) {
      st.logDone = true;
      return;
    }
    if (!st.log.feed(*more)) return;
    st.logFailedAt = ws.now();
  }
  if (ws.now() - *st.logFailedAt < logFailureGrace) return;
  st.ended = true;
  ws.endGame();
}

void runBranding(windowSystem& ws, const brandIcons& icons) {
  state st;
  st.start = ws.now();
  do {
    brandingPass(ws, st, icons);
    followLog(ws, st);
  } while (ws.gameRunning(passWait));
}

}  // namespace branding
