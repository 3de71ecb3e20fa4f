// The check's own pieces where a fault would mislead an operator: the socket policy's ports, the
// page's status line against the page itself, and what the report may show of the token and the
// password.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "check_server.h"
#include "page_status_line.h"
#include "report_render.h"
#include "shown_text.h"
#include "socket_policy.h"

namespace {

// Each policy is asked about port 7210. “7000-7300” contains it, “7211-8000” begins one above it,
// and “72100” merely starts with the same digits. Ports on another element do not count, and a
// later allow-access-from can grant what an earlier one does not.
TEST(SocketPolicy, ToPortsNamesTheGamePort) {
  struct {
    const char* policy;
    bool allows;
  } cases[] = {
      {R"(<cross-domain-policy><allow-access-from domain="*" to-ports="*"/></cross-domain-policy>)",
       true},
      {R"(<allow-access-from domain="*" to-ports="7210"/>)", true},
      {R"(<allow-access-from domain='*' to-ports='80, 7000-7300'/>)", true},
      {R"(<allow-access-from domain="*" to-ports="72100"/>)", false},
      {R"(<allow-access-from domain="*" to-ports="7211-8000,80"/>)", false},
      {R"(<allow-access-from domain="*"/>)", false},
      {R"(<site-control permitted-cross-domain-policies="all" to-ports="7210"/>)", false},
      {R"(<allow-access-from domain="*" to-ports="1"/><allow-access-from to-ports="7210"/>)", true},
  };
  for (auto& c : cases) EXPECT_EQ(check::policyAllowsPort(c.policy, 7210), c.allows) << c.policy;
  EXPECT_FALSE(check::isSocketPolicy("<html>"));
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, which the caller
// has to rule out.
std::string pageDocument() {
  std::ifstream in(QLM_SOURCE_DIR "/assets/page.html", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The status line is the page's: its labels and wording must be what the page's script writes.
TEST(PageStatusLine, FollowsThePageScript) {
  std::string page = pageDocument();
  ASSERT_FALSE(page.empty());
  // The pieces are matched to the letter, so even a change of spacing in the page's script fails
  // here and calls for a look at pageStatusLine.
  for (const char* piece :
       {"['online', 'Tốt'], ['maintenance', 'Bảo trì']", "var name = text(r.name) || 'Quellmar';",
        "name + ' · ' + label + ' · ' + online + ' người đang chơi'"})
    EXPECT_NE(page.find(piece), std::string::npos) << piece;

  // The name is left unset to get the fallback “Quellmar”. Further down, a state without a label
  // is shown as it came.
  server::info s;
  s.online = 7;
  EXPECT_EQ(check::pageStatusLine(s), "Quellmar · Tốt · 7 người đang chơi");
  s.name = "Máy chủ 1";
  s.state = "maintenance";
  EXPECT_EQ(check::pageStatusLine(s), "Máy chủ 1 · Bảo trì · 7 người đang chơi");
  s.state = "đóng";
  EXPECT_EQ(check::pageStatusLine(s), "Máy chủ 1 · đóng · 7 người đang chơi");
}

TEST(ShownText, ControlCharactersCannotReachTheTerminal) {
  // The last two bytes are the UTF-8 form of U+009B, a control character beyond ASCII. Escaping
  // byte by byte would miss that it is one character.
  EXPECT_EQ(check::shown("a\x1b[2Jb\x7f\xc2\x9b"), "“a\\u001b[2Jb\\u007f\\u009b”");
  EXPECT_EQ(check::shown("\xff"), "“\xEF\xBF\xBD”");
  EXPECT_EQ(check::shown(std::string(300, 'x'), 5), "“xxxxx…”");
}

TEST(ShownText, TokenMasking) {
  EXPECT_EQ(check::maskToken("0123456789abcdef0123"), "0123…");
  EXPECT_EQ(check::maskToken("short-token"), "…");
  EXPECT_EQ(check::maskToken("a/b/c/d/e/f/g/h/i/j"), "…");
  // The token is hidden both as it is and percent-encoded: “/” becomes %2F, the space %20 and its
  // own “%” %25, so “%2F” turns into “%252F”.
  EXPECT_EQ(check::withoutToken("/k/a%2Fb%20c%252Fd/ and a/b c%2Fd", "a/b c%2Fd"), "/k/…/ and …");
  // A token of four characters is left alone, since replacing it could blank out ordinary numbers
  // in a message.
  EXPECT_EQ(check::withoutToken("port 1234", "1234"), "port 1234");
}

// The whole report, text and JSON, holds neither the password nor the token the server gave.
TEST(CheckReport, NeverShowsPasswordOrToken) {
  devServerOptions o = serverOptions();
  o.gameSockets = true;
  o.accounts["Đức"] = "bí-mật-9876";
  runningServer s(o);
  auto http = http::makeClient();
  check::report r = checkAgainst(s.address(), "đức", "bí-mật-9876", *http);
  // Only a run that got through the login has a token to look for.
  ASSERT_EQ(r.exitCode(), check::kExitPlayable) << check::renderText(r);

  std::string token;
  for (const seenRequest& q : s.server.requests()) {
    auto at = q.target.find("/k/");
    if (at != std::string::npos)
      token = q.target.substr(at + 3, q.target.find('/', at + 3) - at - 3);
  }
  ASSERT_GE(token.size(), 16u);
  for (const std::string& out : {check::renderText(r), check::renderJson(r)}) {
    EXPECT_EQ(out.find(token), std::string::npos) << out;
    EXPECT_EQ(out.find("bí-mật-9876"), std::string::npos) << out;
    // Shows that the token is reported in masked form, so the searches above do not pass merely
    // because it is never mentioned.
    EXPECT_NE(out.find(token.substr(0, 4) + "…"), std::string::npos) << out;
  }
}

}  // namespace
