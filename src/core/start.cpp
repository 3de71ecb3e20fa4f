#include "start.h"

#include <memory>
#include <utility>

#include "commands.h"
#include "http.h"
#include "page.h"
#include "page_host.h"
#include "server_file.h"
#include "settings.h"

namespace start {

void loadSettings(commands::launcher& l) {
  l.settings.reset(settings::load());
  l.serverSource = server::applyServerFile(l.settings);
}

int runLauncher(launcherParts parts) {
  auto* l = new commands::launcher();
  l->sys.openLink = std::move(parts.openLink);
  l->sys.launch = std::move(parts.launch);
  // Done once, on the window thread, wherever the platform calls it first: the settings before
  // any box and before the page's first call, the page before it is shown.
  std::string html;
  bool prepared = false;
  auto prepare = [&] {
    if (prepared) return;
    prepared = true;
    loadSettings(*l);
    l->sys.http = http::makeClient();
    html = page::pageHTML();
  };
  openedBrowser w = parts.openBrowser(prepare);
  prepare();
  if (!w.browser) return w.exitCode;
  auto* h =
      new page::host(*w.browser.release(), [l](const std::string& method, std::string_view params) {
        return commands::runCommand(*l, method, params);
      });
  l->sys.page = h;
  // Without its binding the page would show and nothing in it would work: better said than blank.
  if (!h->bind() || !h->show(std::move(html))) h->fail();
  return h->run() ? 0 : 1;
}

}  // namespace start
