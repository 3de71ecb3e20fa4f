// Helper mode: "--game-window <pid>" brands the game's windows until the game ends.
#pragma once

namespace win {

// True when the argument list selects helper mode; its work is then done.
bool runHelper();

}  // namespace win
