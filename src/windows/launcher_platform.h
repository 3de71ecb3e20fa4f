// What Windows gives the launcher's start: a Win32 window with WebView2, WinHTTP, the player's
// start.
#pragma once

#include "start.h"

namespace win {

class launcherPlatform final : public start::launcherPlatform {
 public:
  start::openedWindow openWindow() override;
  void openInBrowser(const std::string& address) override;
  std::shared_ptr<http::client> httpClient() override;
  launch::launchOps launchOps() override;
};

}  // namespace win
