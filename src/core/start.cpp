#include "start.h"

#include <memory>

#include "commands.h"
#include "http.h"
#include "page.h"
#include "page_host.h"
#include "server_file.h"
#include "settings.h"

namespace start {

void loadSettings(commands::launcher& l) {
  l.settings.reset(settings::loadConfig());
  l.serverSource = server::applyServerFile(l.settings);
}

int runLauncher(launcherParts parts) {
  auto* l = new commands::launcher();
  l->sys.openBrowser = std::move(parts.openInBrowser);
  l->sys.launch = std::move(parts.launch);
  // Each piece runs once: before the window where the platform requires it, else while the
  // browser starts, and at the latest where it is needed. The settings are needed before any box
  // and before the page's first call; the page when it is shown.
  bool settingsLoaded = false;
  auto loadOnce = [&] {
    if (settingsLoaded) return;
    settingsLoaded = true;
    loadSettings(*l);
    l->sys.http = http::makeClient();
  };
  std::string html;
  auto buildOnce = [&] {
    if (html.empty()) html = page::pageHTML();
  };
  if (!parts.loadWhileOpening) {
    loadOnce();
    buildOnce();
  }
  openHooks hooks{loadOnce, [&] {
                    buildOnce();
                    loadOnce();
                  }};
  openedWindow w = parts.openWindow(hooks);
  if (!w.browser) {
    loadOnce();
    return w.exitCode;
  }
  auto* h =
      new page::host(*w.browser.release(), [l](const std::string& method, std::string_view params) {
        return commands::runCommand(*l, method, params);
      });
  l->sys.page = h;
  // Without its binding the page would show and nothing in it would work: better said than blank.
  bool shown = !h->bind();
  buildOnce();
  if (shown) shown = h->show(html);
  // The page's calls are handled once the loop runs: the settings are in place before that.
  loadOnce();
  if (!shown) h->fail();
  return h->run() ? 0 : 1;
}

}  // namespace start
