// The Win32 side of starting the game: work area, process
// creation with its log, the branding helper and the window check of the watch.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "launch_ops.h"

namespace win {

// The primary display's work area in device-independent units and the scale; 0
// × 0 when the system cannot say.
launch::workAreaInfo workArea();

// One argument quoted so that the standard Windows command-line parsing gives
// it back unchanged.
std::wstring quoteArgument(const std::wstring& arg);
// The quoted program followed by each quoted argument; none when any of them
// holds a NUL, which would end the command line there and drop what follows.
std::optional<std::wstring> commandLine(const std::wstring& program,
                                        const std::vector<std::string>& args);

// Starts "<program> --game-window <pid>" for the player held by `process`, and
// lets go of it; failures are ignored. The helper holds the player's process,
// and so its id, for as long as it runs. `log`, when not null, is the player's
// log open for reading, handed to the helper as its standard input.
void startHelperProgram(const std::wstring& program, HANDLE process, DWORD pid,
                        HANDLE log = nullptr);

// What starts the branding helper for a player just started, while the launcher
// still holds it; `log` is the player's log open for reading, null when the
// player does not write it.
using helperStart = std::function<void(HANDLE process, DWORD pid, HANDLE log)>;

// Starts the player in its own folder with the launcher's environment and
// NO_COLOR=1, stdin from NUL and stdout and stderr into the log (truncated; into
// NUL when it cannot be opened), handing it no handle but those; then `helper`,
// when given. Tests watch or replace the helper's start through it.
outcome::of<std::shared_ptr<launch::playerProcess>> startPlayerWith(
    const std::string& exe, const std::vector<std::string>& args, const std::string& log,
    const helperStart& helper);

// The same with "<helper> --game-window <pid>" as the branding helper, none when `helper` is
// empty: the launch's startPlayer, as on every platform.
outcome::of<std::shared_ptr<launch::playerProcess>> startPlayer(
    const std::string& exe, const std::vector<std::string>& args, const std::string& log,
    const std::string& helper);

// The launch as the product does it; tests replace single operations.
launch::ops windowsLaunchOps();

}  // namespace win
