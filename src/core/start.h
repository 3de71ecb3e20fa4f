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
struct openedWindow {
  std::unique_ptr<page::browser> browser;
  int exitCode = 0;
};

// What the start asks of a window opener: work to be done before any box, and work it may do
// while it waits for its browser.
struct openHooks {
  // Returns once the settings are loaded and saved.
  std::function<void()> beforeBox;
  // The launcher's own preparation, for the opener's thread to run once while it would otherwise
  // wait; what is left of it when the window is open is done then, and what was done before the
  // window (`loadWhileOpening` false) is not done again.
  std::function<void()> whileWaiting;
};

// What a platform gives the launcher's start.
struct launcherParts {
  // Makes the window and its browser, shown; on failure tells the player why, after calling
  // `beforeBox`.
  std::function<openedWindow(const openHooks& hooks)> openWindow;
  // Opens a web address in the user's browser.
  std::function<void(const std::string&)> openInBrowser;
  // The platform's part of starting the game.
  launch::launchOps launch;
  // Whether the settings may be loaded once the window is being opened rather than before:
  // true only where opening it changes no environment variable, which the loading reads.
  bool loadWhileOpening = false;
};

// The launcher's settings as a start finds them: the saved ones with the server file applied.
void loadSettings(commands::launcher& l);

// Loads the settings and opens the window (the settings while the browser comes, where the
// platform allows), binds the page's calls to the commands, shows the page and runs the window
// until it closes. The process's exit code: 1 when the page could not be shown or kept failing.
// What it makes is never freed: request tasks may still answer through it until the process ends.
int runLauncher(launcherParts parts);

}  // namespace start
