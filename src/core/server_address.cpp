#include "server_address.h"

#include <cstdint>

#include "ascii.h"
#include "unicode_space.h"

namespace server {

namespace {

const char* const kEmptyMessage = "Hãy nhập địa chỉ máy chủ, ví dụ 127.0.0.1:8080";
const char* const kPortMessage = "Cổng máy chủ không hợp lệ: ";
const char* const kHostMessage = "Địa chỉ máy chủ không hợp lệ: ";

outcome::error fail(std::string msg) {
  return outcome::error::user(std::move(msg));
}

// The longest name DNS carries, as text (RFC 1035: 255 octets on the wire).
constexpr std::size_t kLongestHostName = 253;
// What a message repeats of the text it refuses: enough to recognise it, not a pasted page.
constexpr std::size_t kShownMost = 64;

std::string shown(std::string_view s) {
  if (s.size() <= kShownMost) return std::string(s);
  std::size_t n = kShownMost;
  // Never inside a UTF-8 character.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n)) + "…";
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isAlnum(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isHex(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

struct hostPort {
  std::string_view host;
  std::string_view port;
};

// The usual host-and-port split; when it finds no port, the whole string is the host.
hostPort splitHostPort(std::string_view t) {
  const hostPort noPort{t, "8080"};
  size_t colon = t.rfind(':');
  if (colon == std::string_view::npos) return noPort;
  std::string_view host;
  if (t[0] == '[') {
    size_t close = t.find(']');
    if (close == std::string_view::npos || close + 1 == t.size() || close + 1 != colon)
      return noPort;
    host = t.substr(1, close - 1);
    if (t.find('[', 1) != std::string_view::npos) return noPort;
    if (t.find(']', close + 1) != std::string_view::npos) return noPort;
  } else {
    host = t.substr(0, colon);
    if (host.find(':') != std::string_view::npos) return noPort;
    if (t.find_first_of("[]") != std::string_view::npos) return noPort;
  }
  return {host, t.substr(colon + 1)};
}

}  // namespace

bool isIPv4Text(std::string_view s) {
  int fields = 0;
  size_t i = 0;
  while (true) {
    size_t start = i;
    int v = 0;
    while (i < s.size() && isDigit(s[i]) && i - start < 3) v = v * 10 + (s[i++] - '0');
    size_t len = i - start;
    if (len == 0 || v > 255 || (len > 1 && s[start] == '0')) return false;
    if (++fields == 4) return i == s.size();
    if (i >= s.size() || s[i] != '.') return false;
    ++i;
  }
}

bool isIPv6Text(std::string_view s) {
  // Count 16-bit groups on either side of an optional "::"; an IPv4 tail counts as two.
  int groups = 0;
  bool ellipsis = false;
  size_t i = 0;
  if (s.substr(0, 2) == "::") {
    ellipsis = true;
    i = 2;
    if (s.size() == 2) return true;
  }
  while (true) {
    size_t start = i;
    while (i < s.size() && isHex(s[i]) && i - start < 5) ++i;
    size_t len = i - start;
    if (i < s.size() && s[i] == '.') {
      // The IPv4 tail ends the string and fills the last 32 bits.
      if (!isIPv4Text(s.substr(start))) return false;
      groups += 2;
      break;
    }
    if (len == 0 || len > 4) return false;
    ++groups;
    if (i == s.size()) break;
    if (s[i] != ':' || i + 1 == s.size()) return false;
    ++i;
    if (s[i] == ':') {
      if (ellipsis) return false;
      ellipsis = true;
      ++i;
      if (i == s.size()) break;
    }
    if (groups > 8) return false;
  }
  // "::" stands for at least one group of zeros.
  return ellipsis ? groups <= 7 : groups == 8;
}

bool matchesHostPattern(std::string_view s) {
  if (s.empty() || !isAlnum(s.front()) || !isAlnum(s.back())) return false;
  for (char c : s)
    if (!isAlnum(c) && c != '.' && c != '-') return false;
  return true;
}

outcome::of<normalizedServer> normalizeServer(std::string_view text) {
  const std::string trimmed = unicode::trimSpace(text);
  std::string_view t = trimmed;
  if (ascii::startsWithFold(t, "http://"))
    t.remove_prefix(7);
  else if (ascii::startsWithFold(t, "https://"))
    t.remove_prefix(8);
  t = t.substr(0, t.find_first_of("/?#"));
  if (t.empty()) return fail(kEmptyMessage);

  auto [host, portText] = splitHostPort(t);
  auto port = ascii::parseInt64(portText);
  if (!port || *port < 1 || *port > 65535) return fail(kPortMessage + shown(portText));
  if ((!isIPv6Text(host) && !isIPv4Text(host) && !matchesHostPattern(host)) ||
      host.size() > kLongestHostName)
    return fail(kHostMessage + shown(host));

  std::string h(host);
  std::string p = std::to_string(*port);
  if (h.find(':') != std::string::npos) return normalizedServer{"[" + h + "]:" + p, h};
  return normalizedServer{h + ":" + p, h};
}

}  // namespace server
