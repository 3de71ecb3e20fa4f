// The choice, made once from the argument list, between launcher mode and helper mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mode {

struct choice {
  bool helper = false;  // exactly the program, "--game-window" and one more argument
  int64_t pid = 0;      // the process to brand; 0 when the helper has nothing to do
};

choice choose(const std::vector<std::string>& args);

}  // namespace mode
