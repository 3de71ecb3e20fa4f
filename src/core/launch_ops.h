// The platform's part of a launch: where the player is, how much room the screen has, and how a
// player is started.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launch_graphics.h"
#include "launch_player.h"
#include "launch_player_log.h"
#include "launch_window_size.h"
#include "outcome.h"

namespace launch {

struct ops {
  // The player program (launch::playerBeside), or the user error that says it is missing.
  std::function<outcome::of<std::string>()> playerProgram;
  // The primary display's work area, which the game's window size is computed from.
  std::function<workAreaInfo()> workArea;
  // Starts the player in its own folder with its output in the log (discarded when the log
  // cannot be opened), then "<helper> --game-window <pid>", the branding helper, for it while the
  // player is still held (none when `helper` is empty); the helper's failures are ignored. The
  // error carries the system's reason the player did not start.
  std::function<outcome::of<std::shared_ptr<playerProcess>>(
      const std::string& exe, const std::vector<std::string>& args, const std::string& log,
      const std::string& helper)>
      startPlayer;
  // Where the player's output goes: "ruffle.log" in the settings folder, none without one;
  // tests point it elsewhere.
  std::function<std::string()> logPath = playerLogPath;
  // The graphics backends the player may draw with here, in the order to try them when it cannot
  // create its renderer: its own default first, the most compatible last.
  std::vector<std::string> graphicsBackends{kDefaultBackend};
  // The file that keeps the backend that worked on this machine; none when empty or unset.
  std::function<std::string()> graphicsMemoryPath;
};

}  // namespace launch
