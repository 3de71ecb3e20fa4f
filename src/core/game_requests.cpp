// status and login: the requests that reach the game server.
#include <chrono>
#include <memory>

#include "commands.h"
#include "game_server.h"
#include "unicode_space.h"

namespace {

// The password is wiped from the caller's record once it has been used; it is kept nowhere.
void forget(std::string& password) {
  password.assign(password.size(), '\0');
  password.clear();
}

void putServer(result& r, const serverInfo& s) {
  r["server"] = s.Server;
  r["online"] = s.Online;
  r["state"] = s.State;
  r["name"] = s.Name;
}

}  // namespace

namespace commands {

response status(app& a, requestParams& p) {
  outcome<serverInfo> s = fetchStatus(a.sys.http.get(), p.Server);
  if (!s) return {std::nullopt, s.err};
  result r;
  putServer(r, *s.value);
  return {std::move(r), std::nullopt};
}

response login(app& a, requestParams& p) {
  std::string user = trimSpace(p.Username);
  if (user.empty()) return {std::nullopt, userError("Hãy nhập tài khoản.")};
  // The password is taken as typed: one of spaces is a password.
  if (p.Password.empty()) return {std::nullopt, userError("Hãy nhập mật khẩu.")};

  outcome<serverInfo> s = fetchStatus(a.sys.http.get(), p.Server);
  if (!s) {
    forget(p.Password);
    return {std::nullopt, s.err};
  }
  outcome<loginGrant> g = apiLogin(a.sys.http.get(), user, p.Password, *s.value);
  forget(p.Password);
  if (!g) return {std::nullopt, g.err};

  const serverInfo& info = *s.value;
  auto sess = std::make_shared<session>();
  sess->info = info;
  sess->username = g.value->username;
  sess->token = g.value->token;
  config copy;
  {
    std::lock_guard lock(a.mu);
    sess->at = a.sys.now();
    a.sess = std::move(sess);
    a.cfg.Server = info.Server;
    a.cfg.Remember = p.Remember;
    a.cfg.Username = p.Remember ? g.value->username : std::string();
    copy = a.cfg;
  }
  saveConfig(std::move(copy));

  result r;
  r["username"] = g.value->username;
  putServer(r, info);
  return {std::move(r), std::nullopt};
}

}  // namespace commands
