#include "start.h"

#include "commands.h"
#include "config.h"
#include "http.h"
#include "page.h"
#include "page_host.h"
#include "server_file.h"

namespace start {

void loadSettings(commands::launcher& l) {
  settings::config cfg = settings::loadConfig();
  l.serverSource = server::applyServerFile(cfg);
  l.settings.reset(std::move(cfg));
}

int runLauncher(launcherParts parts) {
  auto* l = new commands::launcher();
  loadSettings(*l);
  l->sys.openBrowser = std::move(parts.openInBrowser);
  l->sys.http = http::makeClient();
  l->sys.launch = std::move(parts.launch);

  openedWindow w = parts.openWindow();
  if (!w.browser) return w.exitCode;
  auto* h =
      new page::host(*w.browser.release(), [l](const std::string& method, std::string_view params) {
        return commands::runCommand(*l, method, params);
      });
  l->sys.page = h;
  h->bind();
  h->show(page::pageHTML());
  h->run();
  return 0;
}

}  // namespace start
