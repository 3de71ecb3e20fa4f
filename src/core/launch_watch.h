// Starting the game and watching for its window: the player is started with its command line and
// followed until it shows a window, says its movie failed, ends, or the deadline passes.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "launch_clock.h"
#include "launch_ops.h"
#include "launch_player.h"
#include "outcome.h"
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
//
// A player whose log says it could not create its renderer is ended at once, its crash box with
// it, and started again with the next of the platform's graphics backends; only when none is left
// does the play fail, with one message. The first start uses the backend remembered for this
// machine (the player's default when none is), and a backend other than that one that brings the
// window up is remembered in its place.
outcome::of<bool> launchGame(const launch::ops& ops, startedPlayers& earlier,
                             const session::login& s, bool fullscreen, const std::string& quality,
                             watchTiming timing = {});
// The same with no earlier players to end.
outcome::of<bool> launchGame(const launch::ops& ops, const session::login& s, bool fullscreen,
                             const std::string& quality, watchTiming timing = {});

}  // namespace launch
