// Starting the game on Linux: its start in a session of its own with its log,
// the branding helper, the exit wait through a pidfd and the window check of the watch.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "launch_ops.h"
#include "unique_fd.h"

namespace lnx {

// The environment a started program gets: ours without WAYLAND_DISPLAY and WAYLAND_SOCKET, so
// that the game's windows are X11 windows the helper can brand, and with NO_COLOR=1, so that its
// log holds no colour codes.
std::vector<std::string> childEnvironment(char** env);

// Starts `exe` with `args` in a new session, in `dir` when not empty: stdin from `inFd` (from
// /dev/null when it is -1), stdout and stderr to `outFd` (to /dev/null when it is -1), `heldFd`
// as descriptor kHeldPidfd when it is not -1, and no other descriptor. The process id, or the
// system's reason.
outcome::of<pid_t> spawnDetached(const std::string& exe, const std::vector<std::string>& args,
                                 const std::string& dir, int outFd, int heldFd = -1, int inFd = -1);

// Starts the player in its own folder, its output in the log (truncated and readable by the user
// only; discarded when the log cannot be opened). Then, unless `helper` is empty, starts the
// branding helper "<helper> --game-window <pid>", handing it the player's pidfd and, when the
// player writes it, the log open for reading as its standard input, and reaps it when it ends;
// the helper's failures are ignored.
outcome::of<std::shared_ptr<launch::playerProcess>> startPlayer(
    const std::string& exe, const std::vector<std::string>& args, const std::string& log,
    const std::string& helper);

// The launch as the product does it; tests replace single operations.
launch::ops linuxLaunchOps();

}  // namespace lnx
