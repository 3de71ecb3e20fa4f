// The launcher's start, the same on every platform once the platform has given its parts.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "launch_ops.h"
#include "page_browser.h"

namespace commands {
struct launcher;  // commands.h
}

namespace start {

// The launcher's window with its browser, or none once the player has been told why; the
// process then ends with `exitCode`.
struct openedBrowser {
  std::unique_ptr<page::browser> browser;
  int exitCode = 0;
};

// What a platform gives the launcher's start.
struct launcherParts {
  // Makes the window and its browser, shown, or tells the player why it cannot. Calls `prepare`
  // where it fits the platform: where it must (before anything changes the environment the
  // settings are read from), where it costs nothing (while it waits for its browser), and at the
  // latest before any box it shows. The start calls it once more afterwards, which then does
  // nothing.
  std::function<openedBrowser(const std::function<void()>& prepare)> openBrowser;
  // Opens a link, a web address, in the player's own web browser (never the launcher's).
  std::function<void(const std::string&)> openLink;
  // The platform's part of starting the game.
  launch::ops launch;
};

// The launcher's settings as a start finds them: the saved ones with the server file applied.
void loadSettings(commands::launcher& l);

// Opens the window, with the launcher's preparation (its settings loaded and saved, its page built)
// where the platform calls it, binds the page's calls to the commands, shows the page and runs the
// window until it closes. The process's exit code: 1 when the page could not be shown or kept
// failing. What it makes is never freed: request tasks may still answer through it until the
// process ends.
int runLauncher(launcherParts parts);

}  // namespace start
