#include "launcher_platform.h"

#include "browser_open.h"
#include "http.h"
#include "launch_windows.h"
#include "launcher_window.h"

namespace win {

start::openedWindow launcherPlatform::openWindow() {
  // Without a window the player has been told why.
  return {newView(), 0};
}

void launcherPlatform::openInBrowser(const std::string& address) {
  openBrowser(address);
}

std::shared_ptr<http::client> launcherPlatform::httpClient() {
  return http::makeClient();
}

launch::launchOps launcherPlatform::launchOps() {
  return windowsLaunchOps();
}

}  // namespace win
