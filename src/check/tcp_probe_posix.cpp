/*
 * Makes one TCP exchange on non-blocking POSIX sockets. tcpExchange resolves the name, tries its
 * addresses through connectTo until one accepts, then sends the request and gathers the reply. One
 * end time, fixed at the start, is handed to each wait, so time spent connecting is no longer
 * there for reading. The descriptor belongs to connectTo until it succeeds and to tcpExchange
 * afterwards.
 */
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tcp_probe.h"

namespace probe {

namespace {

using clock = std::chrono::steady_clock;

int msLeft(clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
  // Never negative, because poll() takes a negative timeout as waiting without end.
  return left > 0 ? int(left) : 0;
}

// Waits for the socket to be ready for `events`; false at the deadline.
bool waitFor(int fd, short events, clock::time_point end) {
  // A signal restarts the wait with the time that is left, so interruptions cannot stretch the
  // deadline.
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, msLeft(end));
    // Errors and hang-ups also count as ready; the caller's next socket call brings out which it
    // was.
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// A connected non-blocking socket, or -1 with the reason.
int connectTo(const addrinfo* a, clock::time_point end, std::string& why) {
  int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    why = std::strerror(errno);
    close(fd);
    return -1;
  }
  if (!waitFor(fd, POLLOUT, end)) {
    why = "Connection timed out";
    close(fd);
    return -1;
  }
  // Writable only means that the connection attempt is over. SO_ERROR tells whether it succeeded.
  int err = 0;
  socklen_t len = sizeof err;
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
  if (err != 0) {
    why = std::strerror(err);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

tcpReply tcpExchange(const std::string& host, int port, std::string_view send,
                     std::chrono::milliseconds deadline) {
  tcpReply r;
  auto start = clock::now();
  auto end = start + deadline;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    r.error = gai_strerror(rc);
    return r;
  }
  int fd = -1;
  // A later address is tried only if time remains, and `error` keeps the latest failure.
  for (addrinfo* a = found; a && fd < 0 && clock::now() < end; a = a->ai_next)
    fd = connectTo(a, end, r.error);
  freeaddrinfo(found);
  // Measured before anything is sent: lookup and connecting, not the reply.
  r.took = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start);
  if (fd < 0) return r;
  r.connected = true;
  // Drops the reason left by an earlier address, which would otherwise stop the reading below.
  r.error.clear();

  // Noted now, because `send` shrinks to empty as its bytes go out.
  const bool asks = !send.empty();
  while (!send.empty() && waitFor(fd, POLLOUT, end)) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process.
    ssize_t n = ::send(fd, send.data(), send.size(), MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      r.error = std::strerror(errno);
      break;
    }
    if (n > 0) send.remove_prefix(std::size_t(n));
  }
  if (asks && send.empty() && r.error.empty()) {
    char buf[4096];
    while (r.received.size() < kReplyLimit && waitFor(fd, POLLIN, end)) {
      ssize_t got = recv(fd, buf, sizeof buf, 0);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got < 0) r.error = std::strerror(errno);
      if (got <= 0) break;
      r.received.append(buf, std::size_t(got));
      if (r.received.find('\0') != std::string::npos) break;
    }
  }
  close(fd);
  return r;
}

}  // namespace probe
