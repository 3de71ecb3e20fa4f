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
  return s ? server::httpBase(s.value->address) : std::string();
}

}  // namespace

settings::record storePreferences(launcher& l, const callParams& p) {
  return l.settings.update([&](settings::record& c) {
    c.fullscreen = p.fullscreen;
    c.quality = settings::isQuality(p.quality) ? p.quality : settings::kDefaultQuality;
    c.display = settings::isDisplay(p.display) ? p.display : settings::kDefaultDisplay;
    c.closeOnPlay = p.closeOnPlay;
  });
}

commands::reply init(launcher& l, callParams&) {
  const settings::record c = l.settings.read();
  result r{
      {"server", c.server},
      {"serverSource", l.serverSource},
      {"username", c.username},
      {"remember", c.remember},
      {"fullscreen", c.fullscreen},
      {"quality", c.quality},
      {"display", c.display},
      {"closeOnPlay", c.closeOnPlay},
      {"version", std::string(QLM_VERSION)},
      {"os", std::string(platform::osName())},
  };
  return r;
}

commands::reply prefs(launcher& l, callParams& p) {
  storePreferences(l, p);
  return result{};
}

commands::reply logout(launcher& l, callParams&) {
  l.sess.clear();
  return result{};
}

commands::reply open(launcher& l, callParams& p) {
  session::ref sess = l.sess.get();
  std::string stored = sess ? std::string() : l.settings.read().server;
  // The session's server is normalised again rather than its Base taken as it stands, so that
  // nothing but a canonical address ever reaches the shell.
  std::string base = baseAddress(sess ? sess->info.server : stored);
  if (!p.server.empty()) {
    std::string fromParam = baseAddress(p.server);
    if (!fromParam.empty()) base = std::move(fromParam);
  }

  std::optional<std::string> target;
  if (p.what == "webview2") {
    target = std::string(web::kWebView2DownloadPage);
  } else if (!base.empty()) {
    for (const web::serverPage& page : web::kServerPages)
      if (p.what == page.what) target = base + std::string(page.path);
  }
  if (!target) return outcome::error::user(kNoServerMessage);
  if (l.sys.openLink) l.sys.openLink(*target);
  return result{};
}

}  // namespace commands
