// Entry point of Quellmar.exe: the launcher, or with "--game-window <pid>" the branding helper.
#include <objbase.h>
#include <windows.h>

#include "helper_mode.h"
#include "launcher_platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (win::runHelper()) ExitProcess(0);

  win::launcherPlatform platform;
  // ExitProcess, not a return: request tasks still running must not meet destroyed statics.
  ExitProcess(static_cast<UINT>(start::runLauncher(platform)));
}
