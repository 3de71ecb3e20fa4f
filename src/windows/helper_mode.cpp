#include "helper_mode.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <string>
#include <vector>

#include "brand_game.h"
#include "process_mode.h"
#include "strconv.h"
#include "unique_handle.h"

namespace win {

namespace {
std::vector<std::string> argumentList() {
  std::vector<std::string> args;
  int argc = 0;
  localPtr<LPWSTR*> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
  if (!argv) return args;
  for (int i = 0; i < argc; ++i) args.push_back(narrow(argv.get()[i]));
  return args;
}
}  // namespace

bool runHelper() {
  mode::modeChoice choice = mode::chooseMode(argumentList());
  if (!choice.helper) return false;
  // A process id beyond 32 bits names no process; it must not be cut down to one that exists.
  if (choice.pid > 0 && choice.pid <= MAXDWORD) {
    brandGame(static_cast<DWORD>(choice.pid));
  }
  return true;
}

}  // namespace win
