// status and login: the commands that reach the game server.
#include <chrono>
#include <memory>

#include "commands.h"
#include "game_server.h"
#include "secret.h"
#include "unicode_space.h"

namespace commands {

namespace {

void putServer(result& r, const serverInfo& s) {
  r["server"] = s.Server;
  r["online"] = s.Online;
  r["state"] = s.State;
  r["name"] = s.Name;
}

}  // namespace

commandReply status(launcher& l, callParams& p) {
  outcome<serverInfo> s = server::fetchStatus(l.sys.http.get(), p.Server);
  if (!s) return {std::nullopt, s.err};
  result r;
  putServer(r, *s.value);
  return {std::move(r), std::nullopt};
}

outcome<std::string> loginAccount(const std::string& username, const std::string& password) {
  std::string user = unicode::trimSpace(username);
  if (user.empty()) return outcome<std::string>::fail(userError("Hãy nhập tài khoản."));
  // The password is taken as typed: one of spaces is a password.
  if (password.empty()) return outcome<std::string>::fail(userError("Hãy nhập mật khẩu."));
  return outcome<std::string>::ok(std::move(user));
}

commandReply login(launcher& l, callParams& p) {
  // Every buffer of ours that holds the password is a secret string, wiped when it is let go of:
  // the message, the parameters, the decoded field and the request body. The browser, the JSON
  // parser and the HTTP stack may keep short-lived copies of their own, out of our reach.
  outcome<std::string> account = loginAccount(p.Username, p.Password.str());
  if (!account) return {std::nullopt, account.err};
  const std::string& user = *account.value;

  outcome<serverInfo> s = server::fetchStatus(l.sys.http.get(), p.Server);
  if (!s) return {std::nullopt, s.err};
  outcome<server::loginGrant> g =
      server::apiLogin(l.sys.http.get(), user, p.Password.str(), *s.value);
  if (!g) return {std::nullopt, g.err};

  const serverInfo& info = *s.value;
  auto sess = std::make_shared<session>();
  sess->info = info;
  sess->username = g.value->username;
  sess->token = g.value->token;
  sess->at = l.sys.now();
  l.sess.set(std::move(sess));
  l.settings.update([&](settings::config& c) {
    c.Server = info.Server;
    c.Remember = p.Remember;
    c.Username = p.Remember ? g.value->username : std::string();
  });

  result r;
  r["username"] = g.value->username;
  putServer(r, info);
  return {std::move(r), std::nullopt};
}

}  // namespace commands
