// status and login: the commands that reach the game server.
#include <chrono>
#include <memory>

#include "commands.h"
#include "secret.h"
#include "server_exchange.h"
#include "unicode_space.h"

namespace commands {

namespace {

void putServer(result& r, const server::info& s) {
  r["server"] = s.server;
  r["online"] = s.online;
  r["state"] = s.state;
  r["name"] = s.name;
}

}  // namespace

commands::reply status(launcher& l, callParams& p) {
  outcome::of<server::info> s = server::fetchStatus(l.sys.http.get(), p.server);
  if (!s) return *s.err;
  result r;
  putServer(r, *s.value);
  return r;
}

outcome::of<std::string> loginAccount(const std::string& username, const std::string& password) {
  std::string user = unicode::trimSpace(username);
  if (user.empty()) return outcome::error::user("Hãy nhập tài khoản.");
  // The password is taken as typed: one of spaces is a password.
  if (password.empty()) return outcome::error::user("Hãy nhập mật khẩu.");
  return outcome::of<std::string>::ok(std::move(user));
}

commands::reply login(launcher& l, callParams& p) {
  // Every buffer of ours that holds the password is a secret string, wiped when it is let go of:
  // the message, the parameters, the decoded field and the request body. The browser, the JSON
  // parser and the HTTP stack may keep short-lived copies of their own, out of our reach.
  outcome::of<std::string> account = loginAccount(p.username, p.password.str());
  if (!account) return *account.err;
  const std::string& user = *account.value;

  outcome::of<server::info> s = server::fetchStatus(l.sys.http.get(), p.server);
  if (!s) return *s.err;
  outcome::of<server::loginGrant> g =
      server::apiLogin(l.sys.http.get(), user, p.password.str(), *s.value);
  if (!g) return *g.err;

  const server::info& info = *s.value;
  auto sess = std::make_shared<session::login>();
  sess->info = info;
  sess->username = g.value->username;
  sess->token = g.value->token;
  sess->at = l.sys.now();
  l.sess.set(std::move(sess));
  l.settings.update([&](settings::record& c) {
    c.server = info.server;
    c.remember = p.remember;
    c.username = p.remember ? g.value->username : std::string();
  });

  result r;
  r["username"] = g.value->username;
  putServer(r, info);
  return r;
}

}  // namespace commands
