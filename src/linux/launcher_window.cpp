#include "launcher_window.h"

#include <cmath>

#include "app_icons.h"
#include "layout.h"
#include "product.h"
#include "webkit_window.h"

namespace lnx {

namespace {

// GDK's resolution is per GTK unit, the window scale already taken out, so the sizes below are in
// the same units as the window's.
int desktopDPI() {
  double r = gdk_screen_get_resolution(gdk_screen_get_default());
  return r >= 96 ? static_cast<int>(std::lround(r)) : 96;
}

}  // namespace

std::unique_ptr<page::browser> newBrowser() {
  geometry::pixelSize size = layout::scaledClientSize(desktopDPI());
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (!primary) primary = gdk_display_get_monitor(display, 0);
  GdkRectangle screen{0, 0, size.width, size.height};
  if (primary) gdk_monitor_get_geometry(primary, &screen);
  layout::windowOrigin at = layout::centredOrigin(screen.width, screen.height, size);

  // The window takes references of its own to the pictures it is lent.
  std::vector<gobjectPtr<GdkPixbuf>> icons = iconPixbufs();
  std::vector<GdkPixbuf*> lent;
  for (const auto& p : icons) lent.push_back(p.get());
  return webkitWindow::create(
      {QLM_PRODUCT_NAME, size.width, size.height, screen.x + at.x, screen.y + at.y, lent});
}

}  // namespace lnx
