// Entry point of Quellmar.exe: the launcher, or with "--game-window <pid>" the branding helper.
#include <objbase.h>
#include <windows.h>

#include "browser_open.h"
#include "helper_mode.h"
#include "launch_windows.h"
#include "launcher_window.h"
#include "start.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (win::runHelper()) ExitProcess(0);

  // Without a window the player has been told why, and the launcher ends as it always has.
  auto openWindow = [](const std::function<void()>& prepare) {
    return start::openedWindow{win::newView(prepare), 0};
  };
  // ExitProcess, not a return: request tasks still running must not meet destroyed statics.
  ExitProcess(static_cast<UINT>(
      start::runLauncher({openWindow, win::openBrowser, win::windowsLaunchOps()})));
}
