// Starting the game: the player's window size and command line, the start of the player and the
// watch for its window, and the close of the launcher after a play. The platform's calls sit behind
// `launchOps` and the `playerProcess` it starts; everything here runs natively in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "player_log.h"
#include "session.h"

namespace page {
class host;  // page_host.h
}

namespace launch {

// The primary display's work area in device-independent units, and the scale (system DPI / 96).
struct workAreaInfo {
  double width = 0;
  double height = 0;
  double scale = 1;
};

// The work area of a rectangle of that many pixels at that DPI; a failed query passes 0 × 0.
workAreaInfo scaledWorkArea(int32_t widthPx, int32_t heightPx, int dpi);

struct gameWindowSize {
  int width = 1400;
  int height = 800;
  bool shrunk = false;

  bool operator==(const gameWindowSize&) const = default;
};

// The largest whole multiple of 1400 × 800 that fits the work area less a margin, or what room
// there is within 640 × 400 .. 1400 × 800, marked shrunk.
gameWindowSize gameWindowFor(const workAreaInfo& area);

// The token as one URL path segment: letters, digits and "-._~$&+:=@" kept, every other byte
// as %XX with upper-case hex.
std::string escapePathSegment(std::string_view token);

// The player's argument list: 31 arguments in a window, 32 in full screen.
std::vector<std::string> ruffleArgs(const session& s, bool fullscreen, const std::string& quality,
                                    const gameWindowSize& size);

// A started player as the watch sees it. waitExit and windowShown may run on different threads
// at the same time.
class playerProcess {
 public:
  virtual ~playerProcess() = default;
  virtual uint32_t pid() const = 0;
  // Blocks until the player ends: its exit code, or none when waiting failed.
  virtual std::optional<uint32_t> waitExit() = 0;
  // Whether a game window of the player is on screen now.
  virtual bool windowShown() = 0;
  // False when the log could not be opened for this player: what the file holds is not its output.
  virtual bool writesLog() const { return true; }
  // Ends the player at once; nothing happens when it has already ended.
  virtual void terminate() = 0;
};

struct startedPlayer;

// The players this launcher started and still follows: a new start ends each one that is still
// running and has never shown a window, so that pressing Play again never leaves a second player
// running unseen.
class startedPlayers {
 public:
  void add(const std::shared_ptr<startedPlayer>& p);
  void endUnseen();

 private:
  std::mutex mu_;
  std::vector<std::weak_ptr<startedPlayer>> players_;
};

// The platform's part of a launch.
struct launchOps {
  // The player program, or the user error that says it is missing.
  std::function<outcome<std::string>()> playerProgram;
  std::function<gameWindowSize()> gameWindow;
  // Where the player's output goes.
  std::function<std::string()> logPath;
  // Starts the player in its own folder with its output in the log (discarded when the log
  // cannot be opened); the error carries the system's reason.
  std::function<outcome<std::shared_ptr<playerProcess>>(
      const std::string& exe, const std::vector<std::string>& args, const std::string& log)>
      startPlayer;
  // Starts the branding helper for a player that startPlayer gave, while the player is still
  // held; failures are ignored.
  std::function<void(playerProcess& player)> startHelper;
};

struct watchTiming {
  std::chrono::milliseconds tick{200};
  std::chrono::milliseconds deadline{25000};
  // How often a player not seen by the deadline is looked at afterwards.
  std::chrono::milliseconds follow{1000};
};

// Ends the earlier players that never showed a window, starts the player and the helper, then
// watches until the window shows (true), the deadline passes (false), the player's log says its
// movie could not be loaded (a user error; the player is ended) or the player ends first (a user
// error with its exit code and the log lines that say why). A player not seen by the deadline is
// still followed, and ended once its log says the movie could not be loaded.
outcome<bool> launchGame(const launchOps& ops, startedPlayers& earlier, const session& s,
                         bool fullscreen, const std::string& quality, watchTiming timing = {});
// The same with no earlier players to end.
outcome<bool> launchGame(const launchOps& ops, const session& s, bool fullscreen,
                         const std::string& quality, watchTiming timing = {});

// After the delay, on a thread of its own, has the window thread end the page's loop. Never
// cancelled.
void startCloseTimer(page::host& h, std::chrono::milliseconds delay);

}  // namespace launch
