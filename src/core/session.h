// The login made on a game server, and the slot that holds the launcher's current one.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "server_info.h"

namespace session {

// Never changed once stored: replaced or dropped whole, so a reader may keep its copy.
struct login {
  server::info info;
  std::string username;  // as the server spells it
  std::string token;
  std::chrono::steady_clock::time_point at;
};

using ref = std::shared_ptr<const login>;

// The launcher's current login, shared between request threads.
class slot {
 public:
  ref get() const {
    std::lock_guard lock(mu_);
    return s_;
  }
  void set(ref s) {
    std::lock_guard lock(mu_);
    s_ = std::move(s);
  }
  void clear() { set(nullptr); }
  // Drops the login only while it is still `expected`: a login completed meanwhile stays.
  void clearIf(const ref& expected) {
    std::lock_guard lock(mu_);
    if (s_ == expected) s_.reset();
  }

 private:
  mutable std::mutex mu_;
  ref s_;
};

}  // namespace session
