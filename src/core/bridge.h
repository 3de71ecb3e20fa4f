// The page-to-host bridge: the app record, the parameter record, replies and the dispatcher.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "config.h"
#include "error.h"
#include "reply.h"
#include "session.h"
#include "view.h"

// Parameters of every call, decoded fresh from its JSON text; missing fields stay empty or false.
struct requestParams {
  std::string Server;
  std::string Username;
  std::string Password;
  bool Remember = false;
  bool Fullscreen = false;
  std::string Quality;
  std::string Display;
  bool CloseOnPlay = false;
  std::string What;
};

// Decodes a parameter text by the reader rules; text that is not well-formed JSON changes nothing.
void decodeParams(std::string_view text, requestParams& p);

class httpClient;  // http.h

// Whether the game window was seen, or the error that stopped the game from starting.
using launchFn = std::function<outcome<bool>(const session& s, bool fullscreen,
                                             const std::string& quality)>;

// The platform calls commands make, set up once at start; tests replace them.
struct services {
  std::function<void(const std::string&)> openBrowser;
  std::function<std::chrono::steady_clock::time_point()> now = [] {
    return std::chrono::steady_clock::now();
  };
  std::shared_ptr<httpClient> http;  // the one client of the game server exchanges
  launchFn launch;                   // starts the player and watches for its window
};

struct app {
  view* w = nullptr;  // set once before the loop runs; only read afterwards
  std::mutex mu;
  config cfg;         // under mu
  sessionRef sess;    // under mu
  std::string serverSource;  // "file", "config" or empty; set once at start
  services sys;
  // Replaces handle for every call when set; lets tests and benchmarks supply slow or fast
  // commands without a game server.
  std::function<response(const std::string&, std::string_view)> handler;

  // Starts the call's request task and returns at once; the reply reaches the page through w.
  void call(int64_t n, std::string method, std::string params);
  // Decodes the parameters and runs the command; blocks for as long as the command takes.
  response handle(const std::string& method, std::string_view params);
};
