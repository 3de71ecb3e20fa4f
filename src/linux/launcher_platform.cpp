#include "launcher_platform.h"

#include <gtk/gtk.h>

#include "browser_open.h"
#include "http.h"
#include "launch_linux.h"
#include "launcher_window.h"
#include "no_display.h"
#include "product.h"

namespace lnx {

start::openedWindow launcherPlatform::openWindow() {
  // WM_CLASS "quellmar", "Quellmar" for the launcher's window, as the helper gives the game's.
  g_set_prgname("quellmar");
  g_set_application_name(QLM_PRODUCT_NAME);
  // The launcher talks X11: the game's windows, which it watches, are X11 windows too. A
  // GDK_BACKEND naming anything else (a user's "wayland" for every program) would leave GDK
  // nothing it may open; on a Wayland desktop Xwayland serves us.
  g_unsetenv("GDK_BACKEND");
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(argc_, argv_)) {
    tellNoXDisplay(argc_, argv_);
    return {nullptr, 1};
  }
  return {newView(), 0};
}

void launcherPlatform::openInBrowser(const std::string& address) {
  openBrowser(address);
}

std::shared_ptr<http::client> launcherPlatform::httpClient() {
  return http::makeClient();
}

launch::launchOps launcherPlatform::launchOps() {
  return linuxLaunchOps();
}

}  // namespace lnx
