// The check itself: the launcher's road against one game server, step by step, with the launcher's
// own code for every decision the launcher makes.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "check_report.h"
#include "http.h"
#include "secret.h"
#include "tcp_probe.h"

namespace check {

struct checkTarget {
  std::string address;                 // as typed
  std::optional<std::string> account;  // none: the login and what needs it are skipped
  secret::text password;
};

// Deadline of what the launcher does not do itself: the game files and web pages (fetched by the
// player program and the browser) and the two game ports (reached by the game client).
inline constexpr std::chrono::milliseconds kProbeDeadline{5000};

struct checkTools {
  http::client* launcherHttp = nullptr;  // the launcher's client: status and login
  http::client* probeHttp = nullptr;     // game files and web pages
  std::function<probe::tcpReply(const std::string& host, int port, std::string_view send)> tcp;
};

// Never changes anything on the server beyond what a login does there; the password is wiped
// once it is sent.
report runCheck(checkTarget& target, const checkTools& tools);

}  // namespace check
