// Entry point of quellmar: the launcher, or with "--game-window <pid>" the branding helper.
#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "helper_mode.h"
#include "launch_linux.h"
#include "launcher_window.h"
#include "link_open.h"
#include "no_display.h"
#include "product.h"
#include "start.h"

int main(int argc, char** argv) {
  // The watch and the helper each talk to the X server over a connection of their own, from a
  // thread of their own, beside GTK's.
  XInitThreads();
  if (lnx::runHelper(std::vector<std::string>(argv, argv + argc))) _exit(0);

  auto openBrowser = [&](const std::function<void()>& prepare) -> start::openedBrowser {
    // GTK changes the environment as it starts (it unsets DESKTOP_STARTUP_ID), and the settings
    // are found through it: prepared before GTK starts.
    prepare();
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
      return {nullptr, 1};
    }
    return {lnx::newBrowser(), 0};
  };
  // _exit, not a return: request tasks still running must not meet destroyed statics.
  _exit(start::runLauncher({openBrowser, lnx::openLink, lnx::linuxLaunchOps()}));
}
