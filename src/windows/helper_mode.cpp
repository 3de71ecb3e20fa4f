#include "helper_mode.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "brand_game.h"
#include "mode.h"
#include "strconv.h"

namespace win {

namespace {
// As the C runtime split the command line before wWinMain; asking the shell to split it again
// would load shell32 at the start of every launch.
std::vector<std::string> argumentList() {
  std::vector<std::string> args;
  for (int i = 0; __wargv && i < __argc; ++i) args.push_back(narrow(__wargv[i]));
  return args;
}
}  // namespace

bool runHelper() {
  return mode::runHelper(argumentList(), MAXDWORD, [](int64_t pid) {
    // The launcher hands the helper the player's log as its standard input; anything but a file
    // there is no log.
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE log =
        in && in != INVALID_HANDLE_VALUE && GetFileType(in) == FILE_TYPE_DISK ? in : nullptr;
    brandGame(static_cast<DWORD>(pid), log);
  });
}

}  // namespace win
