/*
 * Checks how text typed as a server address becomes one canonical host and port or a refusal the
 * user can read, and which strings count as literal IPv4 and IPv6 addresses. One table drives most
 * of it: each row goes through normalizeServer, and whether the row has an address decides which
 * half of the result is checked. An accepted address is normalized a second time and must come out
 * unchanged. Separate tests cover overlong input with its shortened message, and the edges of both
 * numeric notations.
 */
#include "server_address.h"

#include <gtest/gtest.h>

#include <string>

using namespace server;

namespace {

// Whole messages are compared, so these texts must match byte for byte. kPort and kHost are
// prefixes that the refused text follows directly: "host:" expects kPort with nothing after it.
const std::string kEmpty = "Hãy nhập địa chỉ máy chủ, ví dụ 127.0.0.1:8080";
const std::string kPort = "Cổng máy chủ không hợp lệ: ";
const std::string kHost = "Địa chỉ máy chủ không hợp lệ: ";

// One input and its outcome. For IPv6 the two expected texts differ by more than the port: ::1
// gives the address [::1]:8080, while host stays ::1 without brackets.
struct normCase {
  std::string in;
  std::string address;  // empty when the input is rejected
  std::string host;     // the host, or the full message when rejected
};

// Accepted inputs give {address, host}; rejected ones {"", message}.
const normCase kCases[] = {
    // Plain forms, scheme, path, query, fragment, default port.
    {"127.0.0.1:8080", "127.0.0.1:8080", "127.0.0.1"},
    {"HTTP://Game-Host:7000/web?x=1#top", "Game-Host:7000", "Game-Host"},
    {"hTtPs://gamehost", "gamehost:8080", "gamehost"},
    {"localhost", "localhost:8080", "localhost"},
    {" \t localhost \t", "localhost:8080", "localhost"},
    {"\u00a0\u3000localhost\u2028\r\n", "localhost:8080", "localhost"},
    {"gamehost/news", "gamehost:8080", "gamehost"},
    {"gamehost?x", "gamehost:8080", "gamehost"},
    // Port numbers.
    {"host:+0080", "host:80", "host"},
    {"host:00000000000000000000000000065535", "host:65535", "host"},
    {"host:1", "host:1", "host"},
    {"host:0", "", kPort + "0"},
    {"host:65536", "", kPort + "65536"},
    {"host:-1", "", kPort + "-1"},
    {"host:-0", "", kPort + "-0"},
    {"host:abc", "", kPort + "abc"},
    {"host:", "", kPort},
    {"host:+", "", kPort + "+"},
    {"host:8 0", "", kPort + "8 0"},
    {"host:9223372036854775807", "", kPort + "9223372036854775807"},
    {"host:99999999999999999999", "", kPort + "99999999999999999999"},
    {"host:-9223372036854775808", "", kPort + "-9223372036854775808"},
    {"host:%d%s", "", kPort + "%d%s"},
    // IPv6 and brackets.
    {"::1", "[::1]:8080", "::1"},
    {"[::1]:9000", "[::1]:9000", "::1"},
    {"http://[2001:DB8::a]:80/x", "[2001:DB8::a]:80", "2001:DB8::a"},
    {"::ffff:10.0.0.1", "[::ffff:10.0.0.1]:8080", "::ffff:10.0.0.1"},
    {"[::1]", "", kHost + "[::1]"},
    {"[fe80::1%eth0]:80", "", kHost + "fe80::1%eth0"},
    {"[gamehost]:80", "gamehost:80", "gamehost"},
    {"[]:80", "", kHost},
    {"[a]b:80", "", kHost + "[a]b:80"},
    {"[[a]:80", "", kHost + "[[a]:80"},
    {"[a]]:80", "", kHost + "[a]]:80"},
    {"a[b:80", "", kHost + "a[b:80"},
    {"a:b:c", "", kHost + "a:b:c"},
    // The host pattern.
    {"a..b", "a..b:8080", "a..b"},
    {"a.-b", "a.-b:8080", "a.-b"},
    {"1.2.3", "1.2.3:8080", "1.2.3"},
    {"999.999.999.999", "999.999.999.999:8080", "999.999.999.999"},
    {"x", "x:8080", "x"},
    {"-a", "", kHost + "-a"},
    {"a-", "", kHost + "a-"},
    {"a_b", "", kHost + "a_b"},
    {"bücher", "", kHost + "bücher"},
    {"gamehost.", "", kHost + "gamehost."},
    {"a_b:abc", "", kPort + "abc"},  // the port is checked first
    // Empty after trimming and cutting.
    {"", "", kEmpty},
    {" \u2003 ", "", kEmpty},
    {"http://", "", kEmpty},
    {"/gamehost", "", kEmpty},
    {"?x", "", kEmpty},
    {"#x", "", kEmpty},
    // One scheme only, no trimming after the first step.
    {"http://http://x", "", kPort},
    {"http:// gamehost", "", kHost + " gamehost"},
    {"gamehost #main", "", kHost + "gamehost "},
    {"ftp://x", "", kPort},
    // Hostile inputs never survive.
    {"javascript:alert(1)", "", kPort + "alert(1)"},
    {"file:///C:/Windows", "", kPort},
    {"a\"b", "", kHost + "a\"b"},
    {"a b", "", kHost + "a b"},
    {"game\x01host", "", kHost + "game\x01host"},
    {"gamehost\n:80", "", kHost + "gamehost\n"},
    {"calc.exe&x", "", kHost + "calc.exe&x"},
};

TEST(ServerAddress, NormalisationTable) {
  for (const normCase& c : kCases) {
    SCOPED_TRACE("input: \"" + c.in + "\"");
    outcome::of<server::normalizedServer> r = server::normalizeServer(c.in);
    // An empty address marks a rejected row. The error must then be one meant for the user, and no
    // value may come along with it.
    if (c.address.empty()) {
      ASSERT_TRUE(r.err.has_value());
      EXPECT_TRUE(r.err->isUser());
      EXPECT_EQ(r.err->text(), c.host);
      EXPECT_FALSE(r.value);
    } else {
      // The error text is read only when this assertion fails, so an accepted result without an
      // error is not dereferenced.
      ASSERT_TRUE(r) << r.err->text();
      EXPECT_EQ(r.value->address, c.address);
      EXPECT_EQ(r.value->host, c.host);
      // The canonical form is a fixed point.
      EXPECT_EQ(server::normalizeServer(r.value->address).value->address, r.value->address);
    }
  }
}

// A name longer than DNS carries is no host name (a page of text pasted into the field, say),
// and a message repeats only the start of what it refuses, never cutting a letter in two.
TEST(ServerAddress, OverlongInputsAreRefusedWithAShortMessage) {
  // One "a" and 126 times ".a" give 1 + 2 * 126 = 253 bytes, the longest name that is accepted.
  std::string longest;
  while (longest.size() < 253) longest += longest.empty() ? "a" : ".a";
  ASSERT_EQ(longest.size(), 253u);
  EXPECT_EQ(normalizeServer(longest).value->address, longest + ":8080");
  const std::string start = longest.substr(0, 64) + "…";
  // The extra "a" makes 254 bytes that still fit the host pattern, so the length alone causes the
  // refusal. The message keeps 64 bytes and adds the ellipsis.
  EXPECT_EQ(normalizeServer(longest + "a").err->text(), kHost + start);
  EXPECT_EQ(normalizeServer(longest + "a:9000").err->text(), kHost + start);

  auto r = normalizeServer(std::string(1 << 20, 'h'));
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->text(), kHost + std::string(64, 'h') + "…");
  r = normalizeServer("host:" + std::string(1 << 20, '9'));
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->text(), kPort + std::string(64, '9') + "…");
  // "ư" is two bytes: after "a", 64 bytes would end inside the 32nd.
  std::string letters = "a", kept = "a";
  // The "a" and 40 letters of two bytes make 81 bytes. Half a letter must not be kept, so the
  // expected text stops at 1 + 31 * 2 = 63 bytes instead of 64.
  for (int i = 0; i < 40; ++i) letters += "ư";
  for (int i = 0; i < 31; ++i) kept += "ư";
  r = normalizeServer(letters);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->text(), kHost + kept + "…");
}

// This check is stricter than the host pattern in the table: 1.2.3 passes there as a host name but
// is no IPv4 text here.
TEST(ServerAddress, IPv4Forms) {
  for (const char* ok : {"0.0.0.0", "1.2.3.4", "255.255.255.255", "10.0.0.5"})
    EXPECT_TRUE(server::isIPv4Text(ok)) << ok;
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1.2.3.04", "1..3.4",
                          "1.2.3.4.", ".1.2.3", "1.2.3.-4", "1.2.3.4 ", "1234.1.1.1", "0x1.1.1.1"})
    EXPECT_FALSE(server::isIPv4Text(bad)) << bad;
}

TEST(ServerAddress, IPv6Forms) {
  for (const char* ok :
       {"::", "::1", "1::", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7::", "::2:3:4:5:6:7:8",
        "FEDC:BA98:7654:3210:FEDC:BA98:7654:3210", "1080::8:800:200C:417A", "ff01::101",
        "0:0:0:0:0:0:13.1.68.3", "::13.1.68.3", "::FFFF:129.144.52.38", "1:2:3:4:5::1.2.3.4",
        "0001:02:3::"})
    EXPECT_TRUE(server::isIPv6Text(ok)) << ok;
  // Eight written groups leave nothing for "::" to stand for, so 1:2:3:4:5:6:7::8 is refused. A
  // dotted tail must come last and follows the IPv4 rules, so a leading zero in it is refused too.
  for (const char* bad : {"",
                          ":",
                          ":::",
                          "1:2",
                          "1:2:3:4:5:6:7",
                          "1:2:3:4:5:6:7:8:9",
                          "1:2:3:4:5:6:7:8::",
                          "::1:2:3:4:5:6:7:8",
                          "1:2:3:4:5:6:7::8",
                          "1::2::3",
                          ":1::",
                          "1::2:",
                          "12345::",
                          "g::1",
                          "::1%eth0",
                          "fe80::1%25eth0",
                          "1:2:3:4:5:6:1.2.3.4:7",
                          "1:2:3:4:5:6:7:1.2.3.4",
                          "::1.2.3",
                          "::01.2.3.4",
                          "::256.1.1.1",
                          "1.2.3.4",
                          "::1.2.3.4::",
                          " ::1",
                          "[::1]"})
    EXPECT_FALSE(server::isIPv6Text(bad)) << bad;
}

}  // namespace
