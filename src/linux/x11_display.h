// One Xlib connection of our own, used by one thread at a time, whose protocol errors are
// ignored: the windows it works on belong to another process and may vanish at any moment.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lnx {

class x11Connection {
 public:
  // The display named by DISPLAY; none reachable leaves the connection closed.
  x11Connection();
  ~x11Connection();
  x11Connection(const x11Connection&) = delete;
  x11Connection& operator=(const x11Connection&) = delete;

  explicit operator bool() const { return dpy_ != nullptr; }
  Display* get() const { return dpy_; }
  Window root() const { return DefaultRootWindow(dpy_); }
  Atom atom(const char* name) const { return XInternAtom(dpy_, name, False); }

 private:
  Display* dpy_ = nullptr;
};

// Memory Xlib allocated for the caller (property values, window lists), freed with XFree.
struct x11Free {
  void operator()(void* p) const { XFree(p); }
};
template <typename T>
using x11Ptr = std::unique_ptr<T, x11Free>;

// A property of 32-bit items (CARDINAL, WINDOW, ATOM), none when missing or of another format.
std::optional<std::vector<unsigned long>> cardinals(Display* d, Window w, Atom prop, Atom type,
                                                    long maxItems = 1 << 20);
// A text property of the given type (UTF8_STRING, STRING); none when missing.
std::optional<std::string> textProperty(Display* d, Window w, Atom prop, Atom type);
// True when the window carries the property at all.
bool hasProperty(Display* d, Window w, Atom prop);

}  // namespace lnx
