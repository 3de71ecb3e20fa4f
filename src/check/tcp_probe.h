// A TCP exchange with a time limit, for the game and policy ports, which the launcher itself never
// reaches: only the game client does.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace probe {

struct tcpReply {
  bool connected = false;
  std::string error;  // the system's reason when not connected, or when reading failed
  std::chrono::milliseconds took{0};
  std::string received;  // what came back after `send`, up to a zero byte or kReplyLimit
};

inline constexpr std::size_t kReplyLimit = 16384;

// Connects to host:port (each address the name resolves to in turn) and, when `send` is not
// empty, sends it and reads until a zero byte, the peer's close, kReplyLimit bytes or the
// deadline. Then closes. The whole exchange stays within the deadline.
tcpReply tcpExchange(const std::string& host, int port, std::string_view send,
                     std::chrono::milliseconds deadline);

}  // namespace probe
