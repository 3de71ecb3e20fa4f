/*
 * Recognises helper mode by its arguments and hands a usable process id to the branding callback.
 */
#include "mode.h"

#include "ascii.h"

namespace mode {

choice choose(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[1] != "--game-window") return {};
  std::optional<int64_t> pid = ascii::parseInt64(args[2]);
  // "--game-window -5" gives {true, 0}: still helper mode, but nothing is branded.
  return {true, pid && *pid > 0 ? *pid : 0};
}

bool runHelper(const std::vector<std::string>& args, int64_t maxPid,
               const std::function<void(int64_t pid)>& brand) {
  choice c = choose(args);
  if (!c.helper) return false;
  if (c.pid > 0 && c.pid <= maxPid) brand(c.pid);
  return true;
}

}  // namespace mode
