/*
 * Runs two loopback listeners from one poll loop on a background thread: one holds the connections
 * it accepts, the other collects a request and answers it with a policy document. start() binds
 * both listeners and opens a pipe before launching the thread; stop() writes a byte to that pipe
 * to end the loop, joins the thread, then closes the descriptors. The thread reads these members
 * without a lock, which works because they are set before it starts and the descriptors are reset
 * only after the join.
 */
#include "game_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace {

// A listening socket on a free port of 127.0.0.1, and that port; -1 when it cannot be had.
int listenOnFreePort(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port in a is still zero, so the kernel picks one, and getsockname writes it back into a.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// Connections of the policy port are read until the request is complete; no request is longer.
constexpr size_t kMaxRequest = 256;

}  // namespace

std::string socketPolicy(int gamePort) {
  return "<?xml version=\"1.0\"?>\n<cross-domain-policy>\n"
         "  <allow-access-from domain=\"*\" to-ports=\"" +
         std::to_string(gamePort) + "\"/>\n</cross-domain-policy>\n";
}

gameSockets::~gameSockets() {
  stop();
}

bool gameSockets::start() {
  gameFd_ = listenOnFreePort(gamePort_);
  policyFd_ = listenOnFreePort(policyPort_);
  if (gameFd_ < 0 || policyFd_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    // The thread is not running yet, so this only closes whichever descriptors were opened.
    stop();
    return false;
  }
  thread_ = std::thread([this] { run(); });
  return true;
}

void gameSockets::stop() {
  if (thread_.joinable()) {
    char c = 0;
    (void)!write(wake_[1], &c, 1);
    thread_.join();
  }
  for (int* fd : {&gameFd_, &policyFd_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void gameSockets::run() {
  std::vector<int> held;                  // game connections, until their client closes
  std::map<int, std::string> policyAsks;  // policy connections and what they sent so far
  for (;;) {
    // The first three entries are fixed, so clients start at index 3. The list is rebuilt on each
    // pass, so a connection accepted below is first polled on the next one.
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {gameFd_, POLLIN, 0}, {policyFd_, POLLIN, 0}};
    for (int fd : held) fds.push_back({fd, POLLIN, 0});
    for (auto& [fd, _] : policyAsks) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      int c = accept4(gameFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) held.push_back(c);
    }
    if (fds[2].revents & POLLIN) {
      int c = accept4(policyFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) policyAsks[c];
    }
    for (size_t i = 3; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      int fd = fds[i].fd;
      char buf[512];
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      auto ask = policyAsks.find(fd);
      if (ask == policyAsks.end()) {
        if (n <= 0) {
          close(fd);
          std::erase(held, fd);
        }
        continue;
      }
      if (n > 0) ask->second.append(buf, n);
      // The request may arrive in pieces; its 22 characters count only once the zero byte has
      // come, 23 bytes in all.
      bool complete = ask->second.find('\0') != std::string::npos;
      if (complete && ask->second.starts_with("<policy-file-request/>")) {
        std::string policy = socketPolicy(gamePort_);
        policy += '\0';
        (void)!send(fd, policy.data(), policy.size(), MSG_NOSIGNAL);
      }
      if (n <= 0 || complete || ask->second.size() > kMaxRequest) {
        close(fd);
        policyAsks.erase(ask);
      }
    }
  }
  for (int fd : held) close(fd);
  for (auto& [fd, _] : policyAsks) close(fd);
}
