#include "x11_branding.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include "app_icons.h"
#include "frame_geometry.h"
#include "pidfd.h"
#include "product.h"
#include "screen_metrics.h"
#include "x11_windows.h"

namespace lnx {

namespace {

Window xid(branding::windowId w) {
  return static_cast<Window>(w);
}

// The frame a window manager drew around the window; zero without one.
frameExtents extentsOf(const x11Connection& x, Window w) {
  auto v = cardinals(x.get(), w, x.atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 4);
  return extentsFrom(v.value_or(std::vector<unsigned long>{}));
}

// Whether the window asked that its own position, rather than its frame's, be the one given.
bool staticGravity(const x11Connection& x, Window w) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(x.get(), w, &hints, &supplied)) return false;
  return (hints.flags & PWinGravity) && hints.win_gravity == StaticGravity;
}

std::optional<std::string> legacyName(const x11Connection& x, Window w) {
  XTextProperty p{};
  if (!XGetWMName(x.get(), w, &p) || !p.value) return std::nullopt;
  x11Ptr<unsigned char> value(p.value);
  std::optional<std::string> out;
  char** list = nullptr;
  int n = 0;
  if (Xutf8TextPropertyToTextList(x.get(), &p, &list, &n) >= Success && n > 0 && list)
    out = list[0];
  if (list) XFreeStringList(list);
  return out;
}

}  // namespace

std::vector<branding::windowId> x11Windows::windowsToBrand() {
  // Every top-level window is looked at only when the set of them may have changed, and every
  // few seconds for what no event we listen to reports (a dialog of the game's that stops being
  // one); other passes cost a few requests about the game's own windows.
  constexpr std::chrono::seconds kRescanEvery{5};
  auto t = std::chrono::steady_clock::now();
  if (rescan_ || t - lastScan_ >= kRescanEvery) {
    rescan_ = false;
    lastScan_ = t;
    std::vector<Window> found = lnx::gameWindows(x_, pid_);
    for (Window w : found)
      if (std::find(known_.begin(), known_.end(), w) == known_.end())
        // Wakes the wait between passes when the game changes a property of its own.
        XSelectInput(x_.get(), w, PropertyChangeMask | StructureNotifyMask);
    for (Window w : known_)
      if (std::find(found.begin(), found.end(), w) == found.end()) iconIsOurs_.erase(w);
    known_ = std::move(found);
  }
  std::vector<branding::windowId> ids;
  for (Window w : known_) ids.push_back(static_cast<branding::windowId>(w));
  return ids;
}

void x11Windows::setIdentity(branding::windowId w) {
  // The name and class a desktop groups windows by and finds the launcher's icon with.
  std::string name = "quellmar", cls = QLM_PRODUCT_NAME;
  XClassHint hint{name.data(), cls.data()};
  XSetClassHint(x_.get(), xid(w), &hint);
  XFlush(x_.get());
}

std::optional<geometry::rect> x11Windows::windowRect(branding::windowId w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(x_.get(), xid(w), &a)) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(x_.get(), xid(w), x_.root(), 0, 0, &x, &y, &child))
    return std::nullopt;
  return framedRect(x, y, a.width, a.height, extentsOf(x_, xid(w)));
}

bool x11Windows::hasState(Window w, const char* state) {
  auto v = cardinals(x_.get(), w, x_.atom("_NET_WM_STATE"), XA_ATOM, 64);
  if (!v) return false;
  Atom want = x_.atom(state);
  for (unsigned long a : *v)
    if (a == want) return true;
  return false;
}

bool x11Windows::isMaximized(branding::windowId w) {
  return (hasState(xid(w), "_NET_WM_STATE_MAXIMIZED_VERT") &&
          hasState(xid(w), "_NET_WM_STATE_MAXIMIZED_HORZ")) ||
         hasState(xid(w), "_NET_WM_STATE_FULLSCREEN");
}

bool x11Windows::isMinimized(branding::windowId w) {
  if (hasState(xid(w), "_NET_WM_STATE_HIDDEN")) return true;
  Atom wmState = x_.atom("WM_STATE");
  auto v = cardinals(x_.get(), xid(w), wmState, wmState, 2);
  return v && !v->empty() && (*v)[0] == IconicState;
}

std::optional<branding::monitorAreas> x11Windows::monitorOf(branding::windowId w) {
  auto r = windowRect(w);
  if (!r) return std::nullopt;
  return monitorNearest(x_, *r);
}

void x11Windows::moveWindow(branding::windowId w, std::int32_t x, std::int32_t y) {
  // The corner given is the frame's; a window with static gravity is placed by its own corner.
  if (staticGravity(x_, xid(w))) {
    auto corner = clientCorner(x, y, extentsOf(x_, xid(w)));
    if (!corner) return;  // no place on any screen
    std::tie(x, y) = *corner;
  }
  XMoveWindow(x_.get(), xid(w), x, y);
  XFlush(x_.get());
}

std::string x11Windows::title(branding::windowId w) {
  // Both names must be ours: the window manager shows the first, older tools the second.
  auto modern = textProperty(x_.get(), xid(w), x_.atom("_NET_WM_NAME"), x_.atom("UTF8_STRING"));
  if (!modern || *modern != branding::brandTitle) return modern.value_or("");
  return legacyName(x_, xid(w)).value_or("");
}

void x11Windows::setTitle(branding::windowId w) {
  const std::string t = branding::brandTitle;
  auto bytes = reinterpret_cast<const unsigned char*>(t.data());
  int n = static_cast<int>(t.size());
  Atom utf8 = x_.atom("UTF8_STRING");
  for (const char* prop : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
    XChangeProperty(x_.get(), xid(w), x_.atom(prop), utf8, 8, PropModeReplace, bytes, n);
  // The product's name is ASCII, so it is the same text as STRING.
  for (Atom prop : {XA_WM_NAME, XA_WM_ICON_NAME})
    XChangeProperty(x_.get(), xid(w), prop, XA_STRING, 8, PropModeReplace, bytes, n);
  XFlush(x_.get());
}

std::optional<branding::iconId> x11Windows::icon(branding::windowId w, branding::iconKind) {
  // The verdict stands until the property changes: the whole list is large (ours about 143 KB).
  auto known = iconIsOurs_.find(w);
  if (known == iconIsOurs_.end()) {
    auto v = cardinals(x_.get(), xid(w), x_.atom("_NET_WM_ICON"), XA_CARDINAL,
                       static_cast<long>(icon_.size()) + 1);
    known = iconIsOurs_.emplace(w, v && *v == icon_).first;
  }
  return known->second ? kOurIcons : 0;
}

void x11Windows::setIcon(branding::windowId w, branding::iconKind, branding::iconId) {
  auto known = iconIsOurs_.find(w);
  if (known != iconIsOurs_.end() && known->second) return;
  XChangeProperty(x_.get(), xid(w), x_.atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(icon_.data()),
                  static_cast<int>(icon_.size()));
  XFlush(x_.get());
  iconIsOurs_[w] = true;
  // The server reports changes in the order it made them: the next report of this property on
  // this window is this write, any later one the game's.
  ++ownIconWrites_[xid(w)];
}

bool x11Windows::isGameWindow(Window w) const {
  return std::find(known_.begin(), known_.end(), w) != known_.end();
}

bool x11Windows::takeEvent(const XEvent& e) {
  const Window root = x_.root();
  switch (e.type) {
    case PropertyNotify: {
      // Only the game's windows report their properties to us.
      Window w = e.xproperty.window;
      if (e.xproperty.atom == x_.atom("_NET_WM_ICON")) {
        auto own = ownIconWrites_.find(w);
        if (own != ownIconWrites_.end() && own->second > 0) {
          if (--own->second == 0) ownIconWrites_.erase(own);
          return false;
        }
        iconIsOurs_.erase(static_cast<branding::windowId>(w));
        return true;
      }
      // A window that becomes a dialog, or another process's, is no game window any more.
      if (e.xproperty.atom == XA_WM_TRANSIENT_FOR) rescan_ = true;
      return true;
    }
    case MapNotify:
      // A new top-level window, or a frame a window manager made for one; menus and tooltips
      // (override-redirect) are nobody's game window.
      if (e.xmap.event == root && e.xmap.override_redirect) return false;
      if (e.xmap.event == root || isGameWindow(e.xmap.window)) {
        rescan_ = true;
        return true;
      }
      return false;
    case ReparentNotify:
      if (e.xreparent.event == root || isGameWindow(e.xreparent.window)) {
        rescan_ = true;
        return true;
      }
      return false;
    case UnmapNotify:
    case DestroyNotify: {
      Window w = e.type == UnmapNotify ? e.xunmap.window : e.xdestroywindow.window;
      if (!isGameWindow(w)) return false;
      rescan_ = true;
      if (e.type == DestroyNotify) ownIconWrites_.erase(w);
      return true;
    }
    case ConfigureNotify:
      // Moves and restacks of other windows are none of the game's business; the game's own
      // size matters while it is centred.
      return e.xconfigure.event != root && isGameWindow(e.xconfigure.window);
    default:
      return false;
  }
}

bool x11Windows::gameRunning(std::chrono::milliseconds wait) {
  using clock = std::chrono::steady_clock;
  // However busy the game's properties, passes stay kMinGap apart. The root reports every move
  // and restack of every window on the desktop: after events that matter nothing to the game,
  // the connection is left alone for kBatch, so a busy desktop wakes the helper at most 20 times
  // a second rather than at each event.
  constexpr std::chrono::milliseconds kMinGap{20}, kBatch{50};
  const auto start = clock::now(), end = start + wait;
  auto readAfter = start + kMinGap;
  XFlush(x_.get());
  for (;;) {
    auto now = clock::now();
    if (now >= end && now < readAfter) return true;
    const bool readX = now >= readAfter;
    auto until = readX ? end : std::min(readAfter, end);
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    // Events already read from the connection are not signalled on it again.
    const bool queued = readX && XQLength(x_.get()) > 0;
    pollfd fds[2] = {{pidfd_, POLLIN, 0}, {ConnectionNumber(x_.get()), POLLIN, 0}};
    int n = poll(fds, readX && !queued ? 2 : 1, queued ? 0 : static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (fds[0].revents) return false;  // the game has ended
    if (!readX) continue;
    bool changed = false;
    while (XPending(x_.get()) > 0) {
      XEvent e;
      XNextEvent(x_.get(), &e);
      if (takeEvent(e)) changed = true;
    }
    if (changed) return true;
    now = clock::now();
    if (now >= end) return true;
    readAfter = now + kBatch;
  }
}

std::chrono::steady_clock::time_point x11Windows::now() {
  return std::chrono::steady_clock::now();
}

std::optional<std::string> x11Windows::logGrowth() {
  // A pass reads at most this much; what the helper looks for comes early in a log.
  constexpr std::uint64_t kPiece = 64u << 10;
  if (logFd_ < 0) return std::nullopt;
  struct stat st {};
  // Shorter than what was read: another start of the player has emptied it, and what it holds
  // from now on is that player's.
  if (fstat(logFd_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < logOffset_) {
    logFd_ = -1;
    return std::nullopt;
  }
  std::string data(std::min(static_cast<std::uint64_t>(st.st_size) - logOffset_, kPiece), '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t n =
        pread(logFd_, data.data() + got, data.size() - got, static_cast<off_t>(logOffset_ + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  data.resize(got);
  logOffset_ += got;
  return data;
}

void x11Windows::endGame() {
  // The player leads a process group of its own, and its dialogs (the crash box among them) are
  // processes of that group. Until the pidfd reports its end, its id is still its own, and so is
  // the group's.
  pollfd p{pidfd_, POLLIN, 0};
  if (poll(&p, 1, 0) == 0) kill(-pid_, SIGKILL);
  pidfd_send_signal(pidfd_, SIGKILL, nullptr, 0);
}

void brandGame(pid_t pid, int logFd) {
  uniqueFd pidfd = gamePidfd(pid);
  if (!pidfd) return;
  x11Connection x;
  if (!x) return;
  // New top-level windows wake the wait too.
  XSelectInput(x.get(), x.root(), SubstructureNotifyMask);
  std::vector<unsigned long> icon = netWmIcon();
  branding::brandIcons icons;
  if (!icon.empty()) icons = {x11Windows::kOurIcons, x11Windows::kOurIcons};
  x11Windows ws(x, pid, pidfd.get(), std::move(icon), logFd);
  branding::runBranding(ws, icons);
}

}  // namespace lnx
