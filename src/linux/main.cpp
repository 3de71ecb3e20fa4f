// Entry point of quellmar: the launcher, or with "--game-window <pid>" the branding helper.
#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "browser_open.h"
#include "commands.h"
#include "helper_mode.h"
#include "http.h"
#include "launch_linux.h"
#include "launcher_window.h"
#include "no_display.h"
#include "product.h"

int main(int argc, char** argv) {
  // The watch and the helper each talk to the X server over a connection of their own, from a
  // thread of their own, beside GTK's.
  XInitThreads();
  if (lnx::runHelper(std::vector<std::string>(argv, argv + argc))) _exit(0);

  // Lives until _exit: request tasks may still be running when the window goes.
  static commands::launcher l;
  commands::loadSettings(l);

  // WM_CLASS "quellmar", "Quellmar" for the launcher's window, as the helper gives the game's.
  g_set_prgname("quellmar");
  g_set_application_name(QLM_PRODUCT_NAME);
  // The launcher talks X11: the game's windows, which it watches, are X11 windows too. A
  // GDK_BACKEND naming anything else (a user's "wayland" for every program) would leave GDK
  // nothing it may open; on a Wayland desktop Xwayland serves us.
  g_unsetenv("GDK_BACKEND");
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    lnx::tellNoXDisplay(&argc, &argv);
    _exit(1);
  }

  // What the commands reach outside the core: the browser, the game server, the player.
  l.sys.openBrowser = lnx::openBrowser;
  l.sys.http = http::makeClient();
  l.sys.launch = lnx::linuxLaunchOps();

  view* w = lnx::newView().release();  // lives until _exit
  l.sys.window = w;
  commands::showPage(l, *w);

  // _exit, not a return: request tasks still running must not meet destroyed statics.
  _exit(0);
}
