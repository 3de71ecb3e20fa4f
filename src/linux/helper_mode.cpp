#include "helper_mode.h"

#include <sys/stat.h>

#include <climits>

#include "mode.h"
#include "x11_branding.h"

namespace lnx {

bool runHelper(const std::vector<std::string>& args) {
  return mode::runHelper(args, INT_MAX, [](int64_t pid) {
    // The launcher hands the helper the player's log as its standard input; anything but a file
    // there (a terminal, /dev/null) is no log.
    struct stat in {};
    int log = fstat(0, &in) == 0 && S_ISREG(in.st_mode) ? 0 : -1;
    brandGame(static_cast<pid_t>(pid), log);
  });
}

}  // namespace lnx
