#include "mode.h"

#include "ascii.h"

namespace mode {

choice choose(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[1] != "--game-window") return {};
  std::optional<int64_t> pid = ascii::parseInt64(args[2]);
  return {true, pid && *pid > 0 ? *pid : 0};
}

}  // namespace mode
