// normalizeServer on arbitrary bytes: what it accepts is canonical and stays so, what it rejects
// gets one of the three messages, and the IP tests agree with the C library's parser.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "server_address.h"

using namespace server;

namespace {

bool startsWith(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}

bool canonicalPort(std::string_view p) {
  if (p.empty() || p.size() > 5 || p[0] == '0') return false;
  for (char c : p)
    if (c < '0' || c > '9') return false;
  long v = std::strtol(std::string(p).c_str(), nullptr, 10);
  return v >= 1 && v <= 65535;
}

// Only letters, digits, ".", "-" and (IPv6) ":" may ever reach an address that is opened.
bool safeHostChars(std::string_view h) {
  for (char c : h) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '.' || c == '-' || c == ':';
    if (!ok) return false;
  }
  return true;
}

void checkAccepted(std::string_view in, const normalizedServer& r) {
  CHECK(!r.host.empty());
  CHECK(safeHostChars(r.host));
  bool v6 = r.host.find(':') != std::string::npos;
  std::string prefix = v6 ? "[" + r.host + "]:" : r.host + ":";
  CHECK(startsWith(r.address, prefix));
  CHECK(canonicalPort(std::string_view(r.address).substr(prefix.size())));
  if (v6)
    CHECK(isIPv6Text(r.host));
  else
    CHECK(matchesHostPattern(r.host));

  // The canonical form is a fixed point, also behind a scheme and with a path.
  for (const std::string& again :
       {r.address, "http://" + r.address + "/x", " " + r.address + "\t"}) {
    outcome::of<normalizedServer> n = normalizeServer(again);
    CHECK(n);
    CHECK(n.value->address == r.address);
    CHECK(n.value->host == r.host);
  }
  (void)in;
}

void checkRejected(const outcome::of<normalizedServer>& r) {
  CHECK(r.err && r.err->isUser());
  CHECK(!r.value);
  const std::string& m = r.err->text();
  CHECK(m == "Hãy nhập địa chỉ máy chủ, ví dụ 127.0.0.1:8080" ||
        startsWith(m, "Cổng máy chủ không hợp lệ: ") ||
        startsWith(m, "Địa chỉ máy chủ không hợp lệ: "));
}

// Our IP parsers against glibc's, which follows the same RFC 4291 forms and refuses leading
// zeros in IPv4. The launcher itself does not use it: Windows' parser has other rules.
void checkAgainstLibc(std::string_view s) {
  if (s.find('\0') != std::string_view::npos) return;
  std::string z(s);
  unsigned char buf[16];
  CHECK(isIPv4Text(s) == (inet_pton(AF_INET, z.c_str(), buf) == 1));
  CHECK(isIPv6Text(s) == (inet_pton(AF_INET6, z.c_str(), buf) == 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  outcome::of<normalizedServer> r = normalizeServer(in);
  if (r.err)
    checkRejected(r);
  else
    checkAccepted(in, *r.value);
  checkAgainstLibc(in);
  return 0;
}
