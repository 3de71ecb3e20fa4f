#include "x11_display.h"

#include <X11/Xatom.h>

#include <mutex>
#include <set>

namespace lnx {

namespace {

// Xlib's error handler is one per process and GDK installs its own for the launcher's display:
// errors on our connections are dropped here, all others go on to the handler found before.
std::mutex registryMu;
std::set<Display*> ours;
XErrorHandler previous = nullptr;

int onXError(Display* d, XErrorEvent* e) {
  {
    std::lock_guard lock(registryMu);
    if (ours.count(d)) return 0;
  }
  return previous ? previous(d, e) : 0;
}

}  // namespace

x11Connection::x11Connection() {
  dpy_ = XOpenDisplay(nullptr);
  if (!dpy_) return;
  std::lock_guard lock(registryMu);
  ours.insert(dpy_);
  XErrorHandler before = XSetErrorHandler(onXError);
  if (before != onXError) previous = before;
}

x11Connection::~x11Connection() {
  if (!dpy_) return;
  XCloseDisplay(dpy_);
  std::lock_guard lock(registryMu);
  ours.erase(dpy_);
}

std::optional<std::vector<unsigned long>> cardinals(Display* d, Window w, Atom prop, Atom type,
                                                    long maxItems) {
  Atom actual = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, maxItems, False, type, &actual, &format, &n, &after,
                         &data) != Success)
    return std::nullopt;
  x11Ptr<unsigned char> owned(data);
  std::optional<std::vector<unsigned long>> out;
  // Xlib hands 32-bit items back as longs, whatever the size of a long, sign-extending them.
  if (actual == type && format == 32) {
    auto* items = reinterpret_cast<long*>(data);
    out.emplace();
    for (unsigned long i = 0; i < n; ++i)
      out->push_back(static_cast<unsigned long>(items[i]) & 0xffffffffUL);
  }
  return out;
}

std::optional<std::string> textProperty(Display* d, Window w, Atom prop, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, 4096, False, type, &actual, &format, &n, &after, &data) !=
      Success)
    return std::nullopt;
  x11Ptr<unsigned char> owned(data);
  std::optional<std::string> out;
  if (actual == type && format == 8) out.emplace(reinterpret_cast<char*>(data), n);
  return out;
}

bool hasProperty(Display* d, Window w, Atom prop) {
  Atom actual = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, 0, False, AnyPropertyType, &actual, &format, &n, &after,
                         &data) != Success)
    return false;
  x11Ptr<unsigned char> owned(data);
  return actual != None;
}

}  // namespace lnx
