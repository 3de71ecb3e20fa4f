// What both launchers do at start, once their platform's services are in place.
#include "bridge.h"
#include "commands.h"
#include "page.h"
#include "server_file.h"
#include "settings.h"

namespace commands {

void loadSettings(launcher& l) {
  l.settings.reset(settings::loadConfig());
  l.serverSource = server::applyServerFile(l.settings);
}

void showPage(launcher& l, view& w) {
  auto* b = new bridge(w, [&l](const std::string& method, std::string_view params) {
    return runCommand(l, method, params);
  });
  w.Bind("qlmCall", [b](int64_t n, std::string method, std::string params) {
    b->call(n, std::move(method), std::move(params));
  });
  w.SetHtml(page::pageHTML());
  w.Run();
  w.Destroy();
}

}  // namespace commands
