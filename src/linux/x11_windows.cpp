#include "x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <sys/utsname.h>

#include <algorithm>
#include <deque>

namespace lnx {

namespace {

// A window manager marks each client it manages with WM_STATE; without one, the top-level window
// is the client itself.
Window clientOf(const x11Connection& x, Window top, Atom wmState) {
  if (hasProperty(x.get(), top, wmState)) return top;
  // Frames hold the client a level or two down.
  std::deque<std::pair<Window, int>> pending{{top, 0}};
  while (!pending.empty()) {
    auto [w, depth] = pending.front();
    pending.pop_front();
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x.get(), w, &root, &parent, &kids, &n)) continue;
    x11Ptr<Window> owned(kids);
    for (unsigned i = 0; i < n; ++i) {
      if (hasProperty(x.get(), kids[i], wmState)) return kids[i];
      if (depth < 2) pending.emplace_back(kids[i], depth + 1);
    }
  }
  return top;
}

pid_t resourcePid(const x11Connection& x, Window w) {
  int event = 0, error = 0;
  if (!XResQueryExtension(x.get(), &event, &error)) return 0;
  XResClientIdSpec wanted{w, XRES_CLIENT_ID_PID_MASK};
  long n = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(x.get(), 1, &wanted, &n, &ids) != Success) return 0;
  pid_t pid = 0;
  for (long i = 0; i < n && pid <= 0; ++i) pid = XResGetClientPid(&ids[i]);
  XResClientIdsDestroy(n, ids);
  return pid > 0 ? pid : 0;
}

// WM_CLIENT_MACHINE, which clients set to their host's name (winit from uname).
bool madeOnThisHost(const x11Connection& x, Window w) {
  auto machine = textProperty(x.get(), w, XA_WM_CLIENT_MACHINE, XA_STRING);
  if (!machine) return false;
  utsname u{};
  return uname(&u) == 0 && *machine == u.nodename;
}

}  // namespace

pid_t windowPid(const x11Connection& x, Window w) {
  // The server knows which process made the window; a property is whatever a client wrote.
  if (pid_t pid = resourcePid(x, w)) return pid;
  // Without its answer (a server without XRes, a client across the network), _NET_WM_PID names
  // one of our processes only when the window was made on this host.
  if (!madeOnThisHost(x, w)) return 0;
  auto v = cardinals(x.get(), w, x.atom("_NET_WM_PID"), XA_CARDINAL, 1);
  if (v && !v->empty() && (*v)[0] > 0 && (*v)[0] <= 0x7fffffffUL)
    return static_cast<pid_t>((*v)[0]);
  return 0;
}

std::vector<Window> gameWindows(const x11Connection& x, pid_t pid) {
  std::vector<Window> found;
  if (!x || pid <= 0) return found;
  Window root = 0, parent = 0, *tops = nullptr;
  unsigned n = 0;
  if (!XQueryTree(x.get(), x.root(), &root, &parent, &tops, &n)) return found;
  x11Ptr<Window> owned(tops);
  Atom wmState = x.atom("WM_STATE");
  // XQueryTree lists the bottom of the stack first.
  for (unsigned i = n; i-- > 0;) {
    XWindowAttributes top{};
    if (!XGetWindowAttributes(x.get(), tops[i], &top)) continue;
    // Menus, tooltips and pop-ups place themselves; only windows a manager would frame count.
    if (top.map_state != IsViewable || top.override_redirect || top.c_class != InputOutput)
      continue;
    Window c = clientOf(x, tops[i], wmState);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x.get(), c, &a) || a.map_state != IsViewable) continue;
    Window owner = 0;
    if (XGetTransientForHint(x.get(), c, &owner)) continue;  // the game's dialogs
    if (windowPid(x, c) != pid) continue;
    found.push_back(c);
  }
  return found;
}

}  // namespace lnx
