// Starting the game and watching for its window: the player is started with its command line and
// followed until it shows a window, says its movie failed, ends, or the deadline passes.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "error.h"
#include "launch_clock.h"
#include "launch_ops.h"
#include "launch_player.h"
#include "session.h"

namespace launch {

struct watchTiming {
  std::chrono::milliseconds tick{200};
  std::chrono::milliseconds deadline{25000};
  // How often a player not seen by the deadline is looked at afterwards.
  std::chrono::milliseconds follow{1000};
  std::shared_ptr<watchClock> clock = steadyClock();
};

// Ends the earlier players that never showed a window, starts the player (and with it the
// branding helper), then watches until the window shows (true), the deadline passes (false), the
// player's log says its movie could not be loaded (a user error; the player is ended) or the
// player ends first (a user error with its exit code and the log lines that say why). A player
// not seen by the deadline is still followed, and ended once its log says the movie could not be
// loaded.
outcome<bool> launchGame(const launchOps& ops, startedPlayers& earlier, const session& s,
                         bool fullscreen, const std::string& quality, watchTiming timing = {});
// The same with no earlier players to end.
outcome<bool> launchGame(const launchOps& ops, const session& s, bool fullscreen,
                         const std::string& quality, watchTiming timing = {});

}  // namespace launch
