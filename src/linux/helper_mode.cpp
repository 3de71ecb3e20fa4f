#include "helper_mode.h"

#include <climits>

#include "process_mode.h"
#include "x11_branding.h"

namespace lnx {

bool runHelper(const std::vector<std::string>& args) {
  mode::modeChoice choice = mode::chooseMode(args);
  if (!choice.helper) return false;
  // An id beyond pid_t names no process; it must not be cut down to one that exists.
  if (choice.pid > 0 && choice.pid <= INT_MAX) brandGame(static_cast<pid_t>(choice.pid));
  return true;
}

}  // namespace lnx
