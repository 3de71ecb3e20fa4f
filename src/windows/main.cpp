// Entry point of Quellmar.exe: the launcher, or with "--game-window <pid>" the branding helper.
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

#include "bridge.h"
#include "config.h"
#include "process_mode.h"
#include "strconv.h"

namespace {

std::vector<std::string> argumentList() {
  std::vector<std::string> args;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return args;
  for (int i = 0; i < argc; ++i) args.push_back(narrow(argv[i]));
  LocalFree(argv);
  return args;
}

// True when the arguments select helper mode; its work is then done.
bool runHelper() {
  modeChoice mode = chooseMode(argumentList());
  if (!mode.helper) return false;
  // A process id beyond 32 bits names no process; it must not be cut down to one that exists.
  if (mode.pid > 0 && mode.pid <= MAXDWORD) {
    // Branding of the game's windows lands here.
  }
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (runHelper()) ExitProcess(0);

  // Lives until ExitProcess: request tasks may still be running when the window goes.
  static app a;
  a.cfg = loadConfig();
  // The window, the binding and the page join here.

  // ExitProcess, not a return: request tasks still running must not meet destroyed statics.
  ExitProcess(0);
}
