#include "helper_mode.h"

#include <sys/stat.h>

#include <climits>

#include "mode.h"
#include "x11_branding.h"

namespace lnx {

bool runHelper(const std::vector<std::string>& args) {
  mode::choice choice = mode::choose(args);
  if (!choice.helper) return false;
  // An id beyond pid_t names no process; it must not be cut down to one that exists.
  // The launcher hands the helper the player's log as its standard input; anything but a file
  // there (a terminal, /dev/null) is no log.
  struct stat in {};
  int log = fstat(0, &in) == 0 && S_ISREG(in.st_mode) ? 0 : -1;
  if (choice.pid > 0 && choice.pid <= INT_MAX) brandGame(static_cast<pid_t>(choice.pid), log);
  return true;
}

}  // namespace lnx
