// init, prefs, logout and open: the requests about the settings and the page's surroundings.
#include <optional>

#include "commands.h"
#include "server_address.h"
#include "web_targets.h"

namespace {

const char* const kVersion = "1.0.2";
const char* const kNoServerMessage = "Hãy nhập địa chỉ máy chủ trước.";

// "http://" and the canonical address, or empty when the text is no server address.
std::string baseAddress(const std::string& server) {
  auto s = normalizeServer(server);
  return s.err ? std::string() : "http://" + s.address;
}

}  // namespace

sessionRef preferenceUpdate(app& a, const requestParams& p) {
  std::string quality = isQuality(p.Quality) ? p.Quality : "best";
  std::string display = isDisplay(p.Display) ? p.Display : "fit";
  sessionRef sess;
  config copy;
  {
    std::lock_guard lock(a.mu);
    sess = a.sess;
    a.cfg.Fullscreen = p.Fullscreen;
    a.cfg.Quality = std::move(quality);
    a.cfg.Display = std::move(display);
    a.cfg.CloseOnPlay = p.CloseOnPlay;
    copy = a.cfg;
  }
  saveConfig(std::move(copy));
  return sess;
}

namespace commands {

response init(app& a, requestParams&) {
  config c;
  {
    std::lock_guard lock(a.mu);
    c = a.cfg;
  }
  result r{
      {"server", c.Server},
      {"serverSource", a.serverSource},
      {"username", c.Username},
      {"remember", c.Remember},
      {"fullscreen", c.Fullscreen},
      {"quality", c.Quality},
      {"display", c.Display},
      {"closeOnPlay", c.CloseOnPlay},
      {"version", std::string(kVersion)},
      {"os", std::string("windows")},
  };
  return {std::move(r), std::nullopt};
}

response prefs(app& a, requestParams& p) {
  preferenceUpdate(a, p);
  return {result{}, std::nullopt};
}

response logout(app& a, requestParams&) {
  {
    std::lock_guard lock(a.mu);
    a.sess.reset();
  }
  return {result{}, std::nullopt};
}

response open(app& a, requestParams& p) {
  sessionRef sess;
  std::string stored;
  {
    std::lock_guard lock(a.mu);
    sess = a.sess;
    if (!sess) stored = a.cfg.Server;
  }
  // The session's server is normalised again rather than its Base taken as it stands, so that
  // nothing but a canonical address ever reaches the shell.
  std::string base = baseAddress(sess ? sess->info.Server : stored);
  if (!p.Server.empty()) {
    std::string fromParam = baseAddress(p.Server);
    if (!fromParam.empty()) base = std::move(fromParam);
  }

  std::optional<std::string> target;
  if (p.What == "webview2") {
    target = std::string(kWebView2DownloadPage);
  } else if (!base.empty()) {
    for (const serverPage& page : kServerPages)
      if (p.What == page.what) target = base + std::string(page.path);
  }
  if (!target) return {std::nullopt, userError(kNoServerMessage)};
  if (a.sys.openBrowser) a.sys.openBrowser(*target);
  return {result{}, std::nullopt};
}

}  // namespace commands
