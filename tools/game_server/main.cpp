// quellmar-game-server: the development game server. See docs/game-server.md.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "chaos.h"
#include "dev_server.h"

namespace {

// A signal handler may write this type without a data race; main checks it every 100 ms.
volatile std::sig_atomic_t stopSignal = 0;

void usage() {
  std::cerr << "usage: quellmar-game-server [--port N] [--account NAME:PASSWORD]... "
               "[--accounts FILE]\n"
               "  [--name TEXT] [--state online|maintenance] [--online N] [--game-port N]\n"
               "  [--policy-port N] [--assets-path PATH] [--files DIR] [--game-sockets]\n"
               "  misbehaviour of a route, ROUTE being status or login:\n"
               "  [--ROUTE-code N] [--ROUTE-body TEXT] [--ROUTE-body-file FILE]\n"
               "  [--ROUTE-delay-ms N] [--ROUTE-trickle-ms N] [--ROUTE-pad BYTES]\n"
               "  [--ROUTE-redirect URL] [--ROUTE-reset]\n"
               "  chaos: [--chaos SEED] [--chaos-period-ms N]\n";
}

bool readWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// One "--ROUTE-..." switch; false when the name is not one.
bool misbehaviourFlag(std::string_view flag, misbehaviour& m, const char* value, bool& used) {
  // The caller has cut off the route's prefix, so "--status-code 503" arrives as "code" with value
  // "503". used tells it whether to skip that value.
  used = true;
  // Tested before the null check because it takes no value and so may be the last argument.
  if (flag == "reset") {
    used = false;
    m.reset = true;
    return true;
  }
  if (!value) return false;
  if (flag == "code")
    m.status = std::atoi(value);
  else if (flag == "body")
    m.body = value;
  else if (flag == "body-file") {
    std::string b;
    // An unreadable file or a missing value also returns false, which main reports as a bad
    // argument.
    if (!readWhole(value, b)) return false;
    // An empty file still sets the optional, so it means an empty body and not the normal one.
    m.body = b;
  } else if (flag == "delay-ms")
    m.delayMs = std::atoi(value);
  else if (flag == "trickle-ms")
    m.trickleMs = std::atoi(value);
  else if (flag == "pad")
    m.padTo = std::strtoul(value, nullptr, 10);
  else if (flag == "redirect")
    m.redirect = value;
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  devServerOptions o;
  std::optional<std::uint64_t> chaosSeed;
  int chaosPeriodMs = 8000;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    bool used = true;
    bool ok = v != nullptr;
    if (a == "--port" && v)
      o.port = std::atoi(v);
    else if (a == "--account" && v) {
      std::string s = v;
      auto colon = s.find(':');
      // Only the first colon splits, so "bob:a:b" gives the name "bob" and the password "a:b". An
      // empty name is refused, an empty password is accepted.
      ok = colon != std::string::npos && colon > 0;
      if (ok) o.accounts[s.substr(0, colon)] = s.substr(colon + 1);
    } else if (a == "--accounts" && v)
      ok = readAccounts(v, o.accounts);
    else if (a == "--name" && v)
      o.name = v;
    else if (a == "--state" && v)
      o.state = v;
    else if (a == "--online" && v)
      o.online = std::atoll(v);
    else if (a == "--game-port" && v)
      o.gamePort = std::atoll(v);
    else if (a == "--policy-port" && v)
      o.policyPort = std::atoll(v);
    else if (a == "--assets-path" && v)
      o.assetsPath = v;
    else if (a == "--files" && v)
      o.files = v;
    else if (a == "--game-sockets") {
      o.gameSockets = true;
      used = false;
      ok = true;
    } else if (a == "--chaos" && v) {
      // Base 0 reads the prefix: "16" and "0x10" give the same seed, and a leading 0 means octal.
      chaosSeed = std::strtoull(v, nullptr, 0);
    } else if (a == "--chaos-period-ms" && v) {
      chaosPeriodMs = std::atoi(v);
      // atoi gives 0 for text that is not a number, so this refuses that as well as zero and
      // negative periods.
      ok = chaosPeriodMs > 0;
    } else if (a.starts_with("--status-"))
      ok = misbehaviourFlag(a.substr(9), o.status, v, used);
    else if (a.starts_with("--login-"))
      ok = misbehaviourFlag(a.substr(8), o.login, v, used);
    else
      ok = false;
    if (!ok) {
      std::cerr << "quellmar-game-server: bad argument " << a << "\n";
      usage();
      return 2;
    }
    // Steps over the value just consumed; after a switch without one, the next argument is read as
    // an option.
    if (used) ++i;
  }
  if (o.accounts.empty()) o.accounts["Test"] = "test";

  // Installed before the server starts, so a signal during startup still ends in the orderly stop
  // below.
  std::signal(SIGINT, [](int) { stopSignal = 1; });
  std::signal(SIGTERM, [](int) { stopSignal = 1; });
  devServer server(o);
  int port = server.start();
  if (port < 0) {
    std::cerr << "quellmar-game-server: cannot listen on 127.0.0.1:" << o.port << "\n";
    return 1;
  }
  // The first line of output, for scripts and tests that ask for port 0.
  std::printf("listening on 127.0.0.1:%d\n", port);
  // Output to a pipe is buffered in full, so without the flush a script waiting for the port would
  // not see it.
  std::fflush(stdout);
  // Each period's behaviour on a line of its own: "chaos <period> <name>".
  std::unique_ptr<chaosDriver> chaos;
  if (chaosSeed)
    chaos = std::make_unique<chaosDriver>(
        *chaosSeed, std::chrono::milliseconds(chaosPeriodMs),
        [&server](std::uint64_t n, const chaosTurn& t) {
          // Applied before the line is printed, so whoever reads the line can count on the new
          // behaviour for the next request.
          server.misbehave(t.status, t.login, t.state);
          std::printf("chaos %llu %s\n", static_cast<unsigned long long>(n), t.name.c_str());
          std::fflush(stdout);
        });
  while (!stopSignal) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The driver's callback holds a reference to server, so the driver is destroyed before the
  // server is stopped.
  chaos.reset();
  server.stop();
  return 0;
}
