/*
 * Makes the same exchange over Winsock, with select() for the waits. tcpExchange starts Winsock on
 * first use, resolves the name through the wide-character API and gives each address to connectTo,
 * until one accepts or the time is up. The request is then sent in as many pieces as the socket
 * takes, and only after all of it has gone is a reply read. Error codes become English text
 * through systemText.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "strconv.h"
#include "tcp_probe.h"

namespace probe {

namespace {

using clock = std::chrono::steady_clock;

std::string systemText(int code) {
  // With ALLOCATE_BUFFER the system stores its own buffer's address here, which is why the
  // pointer's address is passed and LocalFree follows. On failure it stays null, which LocalFree
  // accepts.
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(code), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n ? win::narrow(std::wstring_view(text, n)) : std::string();
  LocalFree(text);
  // System messages end in a line break, which would split the report's line.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
    out.pop_back();
  return out.empty() ? "Winsock error " + std::to_string(code) : out;
}

// Waits for the socket to be writable (connected) or readable; false at the deadline.
bool waitFor(SOCKET s, bool write, clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - clock::now()).count();
  // A passed deadline becomes a zero timeout, a plain look at the socket. Otherwise 2500000
  // microseconds become 2 s and 500000 µs.
  if (left < 0) left = 0;
  timeval tv{long(left / 1000000), long(left % 1000000)};
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  // A failed non-blocking connect is reported in the exception set.
  int n =
      select(0, write ? nullptr : &ready, write ? &ready : nullptr, write ? &failed : nullptr, &tv);
  // A refused connection sets only `failed`, so this returns false before the deadline too;
  // connectTo tells the two cases apart.
  return n > 0 && FD_ISSET(s, &ready);
}

SOCKET connectTo(const addrinfo* a, clock::time_point end, std::string& why) {
  SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
  if (s == INVALID_SOCKET) {
    why = systemText(WSAGetLastError());
    return s;
  }
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  // WSAEWOULDBLOCK is the normal answer of a non-blocking connect still under way.
  if (connect(s, a->ai_addr, int(a->ai_addrlen)) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
    why = systemText(WSAGetLastError());
    closesocket(s);
    return INVALID_SOCKET;
  }
  if (!waitFor(s, true, end)) {
    // A pending socket error means the attempt failed; zero means that time ran out.
    int err = 0;
    int len = sizeof err;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
    why = err ? systemText(err) : "Connection timed out";
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

}  // namespace

tcpReply tcpExchange(const std::string& host, int port, std::string_view send,
                     std::chrono::milliseconds deadline) {
  tcpReply r;
  // Runs once per process, even with several threads arriving together. The result is kept, so a
  // failed start is not tried again.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) {
    r.error = "WSAStartup failed";
    return r;
  }
  auto start = clock::now();
  auto end = start + deadline;
  addrinfoW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfoW* found = nullptr;
  int rc = GetAddrInfoW(win::widen(host).c_str(), std::to_wstring(port).c_str(), &hints, &found);
  if (rc != 0) {
    r.error = systemText(rc);
    return r;
  }
  SOCKET s = INVALID_SOCKET;
  for (addrinfoW* a = found; a && s == INVALID_SOCKET && clock::now() < end; a = a->ai_next) {
    // connectTo takes the narrow structure, so the fields it reads are copied over. `ai_addr`
    // still points into the list, which therefore must not be freed before the loop ends.
    addrinfo plain{};
    plain.ai_family = a->ai_family;
    plain.ai_socktype = a->ai_socktype;
    plain.ai_protocol = a->ai_protocol;
    plain.ai_addrlen = a->ai_addrlen;
    plain.ai_addr = a->ai_addr;
    s = connectTo(&plain, end, r.error);
  }
  FreeAddrInfoW(found);
  // Covers lookup and connecting, but not the exchange that follows.
  r.took = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start);
  if (s == INVALID_SOCKET) return r;
  r.connected = true;
  r.error.clear();

  // Kept because `send` is empty once sent; without a request nothing is read.
  const bool asks = !send.empty();
  while (!send.empty() && waitFor(s, true, end)) {
    int n = ::send(s, send.data(), int(send.size()), 0);
    if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) {
      r.error = systemText(WSAGetLastError());
      break;
    }
    if (n > 0) send.remove_prefix(std::size_t(n));
  }
  if (asks && send.empty() && r.error.empty()) {
    char buf[4096];
    while (r.received.size() < kReplyLimit && waitFor(s, false, end)) {
      int got = recv(s, buf, sizeof buf, 0);
      // Nothing to read after all: back to waiting, under the same end time.
      if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
      if (got == SOCKET_ERROR) r.error = systemText(WSAGetLastError());
      // Zero is the peer's close and ends the reading without an error.
      if (got <= 0) break;
      r.received.append(buf, std::size_t(got));
      // The zero byte ends the reply, but whatever arrived with it in the same piece is kept.
      if (r.received.find('\0') != std::string::npos) break;
    }
  }
  closesocket(s);
  return r;
}

}  // namespace probe
