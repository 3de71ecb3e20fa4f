// The launcher's start, the same on every platform once the platform has given its parts.
#pragma once

#include <memory>
#include <string>

#include "game_launch.h"
#include "page_browser.h"

namespace commands {
struct launcher;  // commands.h
}
namespace http {
class client;  // http.h
}

namespace start {

// The launcher's window with its browser, or none once the player has been told why; the
// process then ends with `exitCode`.
struct openedWindow {
  std::unique_ptr<page::browser> browser;
  int exitCode = 0;
};

// What a platform gives the launcher.
class launcherPlatform {
 public:
  virtual ~launcherPlatform() = default;
  // Makes the window and its browser, shown; on failure tells the player why.
  virtual openedWindow openWindow() = 0;
  // Opens a web address in the user's browser.
  virtual void openInBrowser(const std::string& address) = 0;
  // The one client of the game server exchanges.
  virtual std::shared_ptr<http::client> httpClient() = 0;
  // The platform's part of starting the game.
  virtual launch::launchOps launchOps() = 0;
};

// The launcher's settings as a start finds them: the saved ones with the server file applied.
void loadSettings(commands::launcher& l);

// Loads the settings, opens the window, binds the page's calls to the commands, shows the page
// and runs the window until it closes. The process's exit code. What it makes is never freed:
// request tasks may still answer through it until the process ends.
int runLauncher(launcherPlatform& p);

}  // namespace start
