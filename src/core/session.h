// A game server as one status query saw it, and the login made on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct serverInfo {
  std::string Server;      // canonical address: host ":" port, an IPv6 host in brackets
  std::string Base;        // "http://" + Server
  std::string Host;        // bare host, no port, no brackets
  int64_t GamePort = 0;    // 1..65535
  int64_t PolicyPort = 0;  // 1..65535
  std::string AssetsPath;  // begins and ends with "/"
  int64_t Online = 0;
  std::string State = "online";
  std::string Name;
};

// Never changed once stored: replaced or dropped whole, so a reader may keep its copy.
struct session {
  serverInfo info;
  std::string username;  // as the server spells it
  std::string token;
  std::chrono::steady_clock::time_point at;
};

using sessionRef = std::shared_ptr<const session>;
