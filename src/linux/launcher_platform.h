// What Linux gives the launcher's start: GTK on X11, WebKitGTK, libcurl, the player's start.
#pragma once

#include "start.h"

namespace lnx {

class launcherPlatform final : public start::launcherPlatform {
 public:
  // The process's arguments, for GTK to take its own from.
  launcherPlatform(int* argc, char*** argv) : argc_(argc), argv_(argv) {}

  start::openedWindow openWindow() override;
  void openInBrowser(const std::string& address) override;
  std::shared_ptr<http::client> httpClient() override;
  launch::launchOps launchOps() override;

 private:
  int* argc_;
  char*** argv_;
};

}  // namespace lnx
