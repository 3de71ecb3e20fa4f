// The choice, made once from the argument list, between launcher mode and helper mode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mode {

struct choice {
  bool helper = false;  // exactly the program, "--game-window" and one more argument
  int64_t pid = 0;      // the process to brand; 0 when the helper has nothing to do
};

choice choose(const std::vector<std::string>& args);

// Helper mode's dispatch, the same on every platform: false in launcher mode. In helper mode,
// brands the game of the process the arguments name with `brand`, the platform's branding loop,
// when that id is one of the platform's (1 to maxPid: a larger one must not be cut down to an id
// that exists), and then true: the helper's work is done.
bool runHelper(const std::vector<std::string>& args, int64_t maxPid,
               const std::function<void(int64_t pid)>& brand);

}  // namespace mode
