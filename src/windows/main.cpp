// Entry point of Quellmar.exe: the launcher, or with "--game-window <pid>" the branding helper.
#include <objbase.h>
#include <windows.h>

#include "helper_mode.h"
#include "launch_windows.h"
#include "launcher_window.h"
#include "link_open.h"
#include "start.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (win::runHelper()) ExitProcess(0);

  // Without a window the player has been told why, and the launcher ends as it always has.
  auto openBrowser = [](const std::function<void()>& prepare) {
    return start::openedBrowser{win::newBrowser(prepare), 0};
  };
  // ExitProcess, not a return: request tasks still running must not meet destroyed statics.
  ExitProcess(
      static_cast<UINT>(start::runLauncher({openBrowser, win::openLink, win::windowsLaunchOps()})));
}
