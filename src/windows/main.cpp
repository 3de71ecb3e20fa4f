// Entry point of Quellmar.exe: the launcher, or with "--game-window <pid>" the branding helper.
#include <objbase.h>
#include <windows.h>

#include "browser_open.h"
#include "commands.h"
#include "helper_mode.h"
#include "http.h"
#include "launch_windows.h"
#include "launcher_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (win::runHelper()) ExitProcess(0);

  // Lives until ExitProcess: request tasks may still be running when the window goes.
  static commands::launcher l;
  commands::loadSettings(l);

  // What the commands reach outside the core: the browser, the game server, the player.
  l.sys.openBrowser = win::openBrowser;
  l.sys.http = http::makeClient();
  l.sys.launch = win::windowsLaunchOps();

  // Without a window the player has been told why; the server file was applied all the same.
  view* w = win::newView().release();  // lives until ExitProcess
  if (!w) ExitProcess(0);
  l.sys.window = w;
  commands::showPage(l, *w);

  // ExitProcess, not a return: request tasks still running must not meet destroyed statics.
  ExitProcess(0);
}
