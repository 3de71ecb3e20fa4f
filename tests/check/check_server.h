// The development game server in-process on a free port, and a check run against it.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "check_run.h"
#include "dev_server.h"
#include "http.h"

struct runningServer {
  devServer server;
  int port;
  explicit runningServer(devServerOptions o) : server(std::move(o)), port(server.start()) {
    EXPECT_GT(port, 0);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }
};

// Options for a server on a free port with one account, "Đức" / "mật khẩu".
inline devServerOptions serverOptions() {
  devServerOptions o;
  o.port = 0;
  o.accounts["Đức"] = "mật khẩu";
  return o;
}

// A port on which nothing listens: bound, then closed.
inline int closedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// The check as the program runs it, with the launcher's client given (tests shorten its deadline).
inline check::report checkAgainst(const std::string& address, std::optional<std::string> account,
                                  const std::string& password, http::client& launcherHttp) {
  static std::shared_ptr<http::client> probe = http::makeClient(check::kProbeDeadline);
  check::checkTarget t;
  t.address = address;
  t.account = std::move(account);
  t.password = secret::text(std::string_view(password));
  check::checkTools tools;
  tools.launcherHttp = &launcherHttp;
  tools.probeHttp = probe.get();
  tools.tcp = [](const std::string& host, int port, std::string_view send) {
    return probe::tcpExchange(host, port, send, check::kProbeDeadline);
  };
  return check::runCheck(t, tools);
}
