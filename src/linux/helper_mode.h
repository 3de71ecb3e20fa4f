// Helper mode: "--game-window <pid>" brands the game's windows until the game ends; a file as its
// standard input is the player's log, which it follows as the launcher does.
#pragma once

#include <string>
#include <vector>

namespace lnx {

// True when the argument list selects helper mode; its work is then done.
bool runHelper(const std::vector<std::string>& args);

}  // namespace lnx
