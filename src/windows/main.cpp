// Entry point of Quellmar.exe: the launcher, or with "--game-window <pid>" the branding helper.
#include <objbase.h>
#include <windows.h>

#include "bridge.h"
#include "browser_open.h"
#include "config.h"
#include "helper_mode.h"
#include "http.h"
#include "server_file.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (runHelper()) ExitProcess(0);

  // Lives until ExitProcess: request tasks may still be running when the window goes.
  static app a;
  a.cfg = loadConfig();
  a.serverSource = applyServerFile(a.cfg);

  a.sys.openBrowser = openBrowser;
  a.sys.http = makeHttpClient();
  // The game server client and the player launch are wired here.

  // The window, the binding and the page join here.

  // ExitProcess, not a return: request tasks still running must not meet destroyed statics.
  ExitProcess(0);
}
