#include "start.h"

#include <future>
#include <memory>

#include "commands.h"
#include "http.h"
#include "page.h"
#include "page_host.h"
#include "platform.h"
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
  std::string html;
  auto load = [&] {
    loadSettings(*l);
    l->sys.http = http::makeClient();
    html = page::pageHTML();
  };
  // A browser takes long to start: where it may, the window opens while this work is done. The
  // task is waited for before any box and before the page.
  auto done = std::make_shared<std::promise<void>>();  // the task may outlive this frame's end
  std::future<void> loading = done->get_future();
  bool alongside = parts.openWhileLoading && platform::startTask([&load, done] {
                     load();
                     done->set_value();
                   });
  if (!alongside) {
    load();
    done->set_value();
  }
  auto loaded = [&] { loading.wait(); };

  openedWindow w = parts.openWindow(loaded);
  loaded();
  if (!w.browser) return w.exitCode;
  auto* h =
      new page::host(*w.browser.release(), [l](const std::string& method, std::string_view params) {
        return commands::runCommand(*l, method, params);
      });
  l->sys.page = h;
  h->bind();
  h->show(html);
  h->run();
  return 0;
}

}  // namespace start
