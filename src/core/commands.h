// The commands the page can call, selected by method name, and the launcher state they share.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands_reply.h"
#include "launch_watch.h"
#include "secret.h"
#include "session.h"
#include "settings_store.h"

namespace http {
class client;  // http.h
}
namespace page {
class host;  // page_host.h
}

namespace commands {

// The parameters of every call, decoded fresh from its JSON; missing fields stay empty or false.
struct callParams {
  std::string server;
  std::string username;
  secret::text password;  // wiped with the parameters, on every way out of a command
  bool remember = false;
  bool fullscreen = false;
  std::string quality;
  std::string display;
  bool closeOnPlay = false;
  std::string what;
};

// Decodes the parameters by the reader rules; JSON that is not well-formed changes nothing.
void decodeParams(std::string_view json, callParams& p);

// What the commands reach outside the core, set up once at start; tests replace them.
struct services {
  std::function<void(const std::string&)> openLink;
  std::function<std::chrono::steady_clock::time_point()> now = [] {
    return std::chrono::steady_clock::now();
  };
  std::shared_ptr<http::client> http;  // the one client of the game server exchanges
  launch::ops launch;                  // the platform's part of starting the game
  launch::watchTiming watch;
  page::host* page = nullptr;  // closed after a play that asks for it
};

// The state every command shares; each part locks for itself.
struct launcher {
  settings::store settings;
  session::slot sess;        // the current login
  std::string serverSource;  // "file", "config" or empty; set once at start
  services sys;
  launch::startedPlayers players;
};

// Decodes the parameters and runs the command the method names (compared byte for byte).
commands::reply runCommand(launcher& l, const std::string& method, std::string_view params);

// Stores the four game preferences of a prefs or play call and saves them; the settings as stored.
settings::record storePreferences(launcher& l, const callParams& p);

// Settings and the page's surroundings.
commands::reply init(launcher& l, callParams& p);
commands::reply prefs(launcher& l, callParams& p);
commands::reply logout(launcher& l, callParams& p);
commands::reply open(launcher& l, callParams& p);
// The checks of a login's account and password, made before the server is asked: the account
// name trimmed of white space, or the sentence the page shows.
outcome::of<std::string> loginAccount(const std::string& username, const std::string& password);

// The game server and the game.
commands::reply status(launcher& l, callParams& p);
commands::reply login(launcher& l, callParams& p);
commands::reply play(launcher& l, callParams& p);
}  // namespace commands
