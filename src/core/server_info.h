// A game server as one status query saw it.
#pragma once

#include <cstdint>
#include <string>

namespace server {

struct info {
  std::string server;      // canonical address: host ":" port, an IPv6 host in brackets
  std::string base;        // "http://" + server
  std::string host;        // bare host, no port, no brackets
  int64_t gamePort = 0;    // 1..65535
  int64_t policyPort = 0;  // 1..65535
  std::string assetsPath;  // begins and ends with "/"
  int64_t online = 0;
  std::string state = "online";
  std::string name;
};

}  // namespace server
