// The game connection and the socket policy service on loopback, so that a check of the whole
// road can reach both: the game port takes connections and holds them until the client closes
// (it speaks no game protocol), the policy port answers "<policy-file-request/>" with a
// cross-domain policy that allows the game port.
#pragma once

#include <string>
#include <thread>

class gameSockets {
 public:
  gameSockets() = default;
  ~gameSockets();
  gameSockets(const gameSockets&) = delete;
  gameSockets& operator=(const gameSockets&) = delete;

  // Binds two free ports of 127.0.0.1 and serves them on a thread of its own; false when either
  // cannot be bound.
  bool start();
  void stop();
  int gamePort() const { return gamePort_; }
  int policyPort() const { return policyPort_; }

 private:
  void run();

  int gameFd_ = -1, policyFd_ = -1;
  int wake_[2] = {-1, -1};
  int gamePort_ = 0, policyPort_ = 0;
  std::thread thread_;
};

// The policy the policy port sends for a game port, without its terminating zero byte.
std::string socketPolicy(int gamePort);
