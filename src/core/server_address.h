// Game-server addresses: the loose forms a player types, turned into one canonical form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "outcome.h"

namespace server {

inline constexpr int kDefaultServerPort = 8080;

struct normalizedServer {
  std::string address;  // host ":" port; an IPv6 host in square brackets
  std::string host;     // no port, no brackets, letter case as given
};

// Accepts surrounding white space, one "http://" or "https://" prefix, a path, query or fragment
// (cut off), and a missing port (8080); anything else is a user error. Pure; safe to call from any
// thread.
outcome::of<normalizedServer> normalizeServer(std::string_view text);

// The base of every address on the server: "http://" and the canonical address.
inline std::string httpBase(std::string_view address) {
  return "http://" + std::string(address);
}

// IPv4 as four decimal numbers 0-255 without leading zeros.
bool isIPv4Text(std::string_view s);
// IPv6 in the RFC 4291 text forms, optionally with an IPv4 tail; no zone.
bool isIPv6Text(std::string_view s);
// "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"
bool matchesHostPattern(std::string_view s);

}  // namespace server
