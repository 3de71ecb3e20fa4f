// Entry point of quellmar: the launcher, or with "--game-window <pid>" the branding helper.
#include <X11/Xlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "helper_mode.h"
#include "launcher_platform.h"

int main(int argc, char** argv) {
  // The watch and the helper each talk to the X server over a connection of their own, from a
  // thread of their own, beside GTK's.
  XInitThreads();
  if (lnx::runHelper(std::vector<std::string>(argv, argv + argc))) _exit(0);

  lnx::launcherPlatform platform(&argc, &argv);
  // _exit, not a return: request tasks still running must not meet destroyed statics.
  _exit(start::runLauncher(platform));
}
