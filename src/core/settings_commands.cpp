// init, prefs, logout and open: the commands about the settings and the page's surroundings.
#include <optional>

#include "commands.h"
#include "platform.h"
#include "product.h"
#include "server_address.h"
#include "web_targets.h"

namespace commands {

namespace {

const char* const kNoServerMessage = "Hãy nhập địa chỉ máy chủ trước.";

// "http://" and the canonical address, or empty when the string is no server address.
std::string baseAddress(const std::string& server) {
  auto s = server::normalizeServer(server);
  return s.err ? std::string() : server::httpBase(s.address);
}

}  // namespace

settings::config storePreferences(launcher& l, const callParams& p) {
  return l.settings.update([&](settings::config& c) {
    c.Fullscreen = p.Fullscreen;
    c.Quality = settings::isQuality(p.Quality) ? p.Quality : settings::kDefaultQuality;
    c.Display = settings::isDisplay(p.Display) ? p.Display : settings::kDefaultDisplay;
    c.CloseOnPlay = p.CloseOnPlay;
  });
}

commandReply init(launcher& l, callParams&) {
  const settings::config c = l.settings.read();
  result r{
      {"server", c.Server},
      {"serverSource", l.serverSource},
      {"username", c.Username},
      {"remember", c.Remember},
      {"fullscreen", c.Fullscreen},
      {"quality", c.Quality},
      {"display", c.Display},
      {"closeOnPlay", c.CloseOnPlay},
      {"version", std::string(QLM_VERSION)},
      {"os", std::string(platform::osName())},
  };
  return {std::move(r), std::nullopt};
}

commandReply prefs(launcher& l, callParams& p) {
  storePreferences(l, p);
  return {result{}, std::nullopt};
}

commandReply logout(launcher& l, callParams&) {
  l.sess.clear();
  return {result{}, std::nullopt};
}

commandReply open(launcher& l, callParams& p) {
  sessionRef sess = l.sess.get();
  std::string stored = sess ? std::string() : l.settings.read().Server;
  // The session's server is normalised again rather than its Base taken as it stands, so that
  // nothing but a canonical address ever reaches the shell.
  std::string base = baseAddress(sess ? sess->info.Server : stored);
  if (!p.Server.empty()) {
    std::string fromParam = baseAddress(p.Server);
    if (!fromParam.empty()) base = std::move(fromParam);
  }

  std::optional<std::string> target;
  if (p.What == "webview2") {
    target = std::string(web::kWebView2DownloadPage);
  } else if (!base.empty()) {
    for (const web::serverPage& page : web::kServerPages)
      if (p.What == page.what) target = base + std::string(page.path);
  }
  if (!target) return {std::nullopt, userError(kNoServerMessage)};
  if (l.sys.openBrowser) l.sys.openBrowser(*target);
  return {result{}, std::nullopt};
}

}  // namespace commands
