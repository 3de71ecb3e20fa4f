// A game server as one status query saw it, the login made on it, and the slot that holds it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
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

// The launcher's current session, shared between request threads.
class sessionSlot {
 public:
  sessionRef get() const {
    std::lock_guard lock(mu_);
    return s_;
  }
  void set(sessionRef s) {
    std::lock_guard lock(mu_);
    s_ = std::move(s);
  }
  void clear() { set(nullptr); }
  // Drops the session only while it is still `expected`: a login completed meanwhile stays.
  void clearIf(const sessionRef& expected) {
    std::lock_guard lock(mu_);
    if (s_ == expected) s_.reset();
  }

 private:
  mutable std::mutex mu_;
  sessionRef s_;
};
