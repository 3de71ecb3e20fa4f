/*
 * Checks the two HTTP exchanges with the server, status and login, from the raw reply to the
 * result handed on. A status body is read by decodeStatusDocument and completed with defaults by
 * makeServerInfo; a login body is read by decodeLoginReply and judged by decideLogin. These steps
 * are tested alone with tables, then fetchStatus and apiLogin are run against a fakeHttp that
 * gives prepared answers and records the requests. The decoders treat bad members differently: a
 * known member of the wrong type voids a whole status document, but in a login reply it just
 * counts as absent.
 */
#include "server_exchange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fake_http.h"

using namespace server;

namespace {

const std::string kNoConnection =
    "Không kết nối được máy chủ 127.0.0.1:8080. Kiểm tra địa chỉ máy chủ và kết nối mạng.";
const std::string kBadAssets = "Máy chủ 127.0.0.1:8080 trả về đường dẫn tài nguyên không hợp lệ.";
// The same message serves a wrong status code and a 200 whose body does not decode, so the code in
// it can be 200.
std::string notGame(int code) {
  return "Địa chỉ 127.0.0.1:8080 không phải máy chủ Quellmar (HTTP " + std::to_string(code) + ").";
}

TEST(StatusDocument, UndecodableBodies) {
  // None of these may decode. Numbers must be written as integers that fit int64_t: 1.0 and 1e2
  // are refused although their values are whole, and 9223372036854775808 is one above the maximum.
  const char* bodies[] = {
      "",
      "   ",
      "[]",
      "1",
      "\"text\"",
      "true",
      "{} x",
      "{}{}",
      "null null",
      "<html><body>It works</body></html>",
      "{\"online\":1",
      // members of the wrong type
      R"({"online":"5"})",
      R"({"online":true})",
      R"({"online":{}})",
      R"({"online":[1]})",
      R"({"online":1.0})",
      R"({"online":1e2})",
      R"({"online":-0.5})",
      R"({"online":9223372036854775808})",
      R"({"online":-9223372036854775809})",
      R"({"online":18446744073709551616})",
      R"({"gamePort":"7210"})",
      R"({"policyPort":8843.0})",
      R"({"name":5})",
      R"({"name":false})",
      R"({"assetsPath":["/a/"]})",
      R"({"servers":{}})",
      R"({"servers":"x"})",
      R"({"servers":[1]})",
      R"({"servers":[[]]})",
      R"({"servers":[{"name":1}]})",
      R"({"servers":[{"state":{}}]})",
      // only the first element is used, but every element must fit
      R"({"servers":[{"name":"A"},{"state":5}]})",
      // every occurrence of a member counts, not only the last
      R"({"online":"x","online":1})",
  };
  for (const char* body : bodies) EXPECT_FALSE(server::decodeStatusDocument(body)) << body;
}

TEST(StatusDocument, DecodesMembersByTheirRules) {
  struct row {
    const char* body;
    int64_t online;
    int64_t gamePort;
    std::string name;
    bool hasServer;
    std::string serverName, serverState;
  };
  // Names match without regard to case, the last value wins, and null leaves what is there: 1,
  // then 2, then null for online ends at 2. A null first element still counts as a server, so
  // hasServer is true with empty texts although the second element has a name.
  const row rows[] = {
      {"null", 0, 0, "", false, "", ""},
      {" \r\n{}\t", 0, 0, "", false, "", ""},
      {R"({"online":9223372036854775807})", INT64_MAX, 0, "", false, "", ""},
      {R"({"online":-9223372036854775808,"gamePort":-1})", INT64_MIN, -1, "", false, "", ""},
      {R"({"ONLINE":3,"GamePort":7000,"NAME":"Hà Nội"})", 3, 7000, "Hà Nội", false, "", ""},
      {R"({"online":null,"name":null,"servers":null})", 0, 0, "", false, "", ""},
      {R"({"online":1,"Online":2,"online":null})", 2, 0, "", false, "", ""},
      {R"({"servers":[]})", 0, 0, "", false, "", ""},
      {R"({"servers":[null,{"name":"B"}]})", 0, 0, "", true, "", ""},
      {R"({"Servers":[{"NAME":"A","State":"maintenance","x":[1,{"y":2.5}]},{}]})", 0, 0, "", true,
       "A", "maintenance"},
      {R"({"servers":[{"name":"A"}],"servers":[{"name":"B"}]})", 0, 0, "", true, "B", ""},
      // unknown members may hold anything
      {R"({"extra":{"a":[1.5,true,null,"s",{"b":[]}]},"version":2.5,"online":4})", 4, 0, "", false,
       "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.body);
    auto d = server::decodeStatusDocument(r.body);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->online, r.online);
    EXPECT_EQ(d->gamePort, r.gamePort);
    EXPECT_EQ(d->name, r.name);
    EXPECT_EQ(d->hasServer, r.hasServer);
    EXPECT_EQ(d->serverName, r.serverName);
    EXPECT_EQ(d->serverState, r.serverState);
  }
}

TEST(StatusDocument, DeepNestingInAnUnknownMember) {
  // 30000 arrays inside each other, under a name the decoder does not know, must neither exhaust
  // the stack nor keep the later online from being read.
  std::string deep =
      R"({"x":)" + std::string(30000, '[') + std::string(30000, ']') + R"(,"online":7})";
  auto d = server::decodeStatusDocument(deep);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->online, 7);
  EXPECT_FALSE(server::decodeStatusDocument(std::string(30000, '[')));
}

TEST(StatusDocument, InvalidUtf8ReadsAsReplacement) {
  // The byte 0xFF cannot occur in UTF-8. It becomes U+FFFD, whose three bytes are EF BF BD, and
  // the document still decodes.
  auto d = server::decodeStatusDocument("{\"name\":\"a\xff\"}");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->name, "a\xEF\xBF\xBD");
}

TEST(ServerInfo, PortsAreKeptOnlyWithinRange) {
  const std::pair<int64_t, int64_t> game[] = {
      {0, 7210}, {-1, 7210}, {65536, 7210}, {INT64_MIN, 7210}, {65535, 65535}, {1, 1}, {80, 80}};
  for (auto [in, want] : game) {
    server::statusDocument d;
    d.gamePort = in;
    d.policyPort = in;
    server::info s = server::makeServerInfo("h:1", "h", d);
    EXPECT_EQ(s.gamePort, want) << in;
    // The table lists game ports only. Where it expects the default 7210, the policy port must be
    // its own default 8843; this works because no row reports 7210 itself.
    EXPECT_EQ(s.policyPort, want == 7210 ? 8843 : want) << in;
  }
}

TEST(ServerInfo, AssetsPathIsSafeAndEndsWithASlash) {
  // A usable path begins with a slash and gets one at its end if missing. Spaces, ?, #,
  // backslashes and quotes lead to the default /cdn_rus/. Letters outside ASCII do not: /đường is
  // kept, while /đường dẫn fails for its space.
  const std::pair<const char*, const char*> paths[] = {
      {"/assets", "/assets/"},     {"/", "/"},
      {"/a/b/", "/a/b/"},          {"", "/cdn_rus/"},
      {"assets/", "/cdn_rus/"},    {"/a b/", "/cdn_rus/"},
      {"/a?b", "/cdn_rus/"},       {"/a#b", "/cdn_rus/"},
      {"/a\\b", "/cdn_rus/"},      {"/a\"b", "/cdn_rus/"},
      {"/a'b", "/cdn_rus/"},       {"http://evil/", "/cdn_rus/"},
      {"/đường dẫn", "/cdn_rus/"}, {"/đường", "/đường/"},
  };
  for (auto [in, want] : paths) {
    server::statusDocument d;
    d.assetsPath = in;
    EXPECT_EQ(server::makeServerInfo("h:1", "h", d).assetsPath, want) << in;
  }
}

TEST(ServerInfo, StateAndNameFromTheFirstServer) {
  auto top = server::decodeStatusDocument(R"({"name":"Top","online":12})");
  // Without a servers array the state is taken as online and the top-level name is used. The
  // address goes into base with its brackets, whereas host comes from its own argument.
  server::info s = server::makeServerInfo("[::1]:80", "::1", *top);
  EXPECT_EQ(s.server, "[::1]:80");
  EXPECT_EQ(s.base, "http://[::1]:80");
  EXPECT_EQ(s.host, "::1");
  EXPECT_EQ(s.state, "online");
  EXPECT_EQ(s.name, "Top");
  EXPECT_EQ(s.online, 12);

  // An element without state gives an empty state, and its name wins even when empty.
  auto first = server::decodeStatusDocument(R"({"name":"Top","servers":[{"name":"S1"}]})");
  s = server::makeServerInfo("h:1", "h", *first);
  EXPECT_EQ(s.state, "");
  EXPECT_EQ(s.name, "S1");
  auto unnamed =
      server::decodeStatusDocument(R"({"name":"Top","servers":[{"state":"maintenance"}]})");
  s = server::makeServerInfo("h:1", "h", *unnamed);
  EXPECT_EQ(s.state, "maintenance");
  EXPECT_EQ(s.name, "");
}

TEST(FetchStatus, AnswersAndTheirMessages) {
  struct row {
    std::optional<int> status;  // none: no response
    std::string body;
    std::string message;  // empty: success
  };
  // A body that would decode does not help a 302 or a 500. In assetsPath U+0000 and U+001F are
  // refused, but U+007F and U+0085 pass.
  const row rows[] = {
      {std::nullopt, "", kNoConnection},
      {301, "", notGame(301)},
      {302, R"({"online":1})", notGame(302)},
      {500, R"({"online":1})", notGame(500)},
      {404, "", notGame(404)},
      {200, "<html>It works</html>", notGame(200)},
      {200, "", notGame(200)},
      {200, R"({"online":"3"})", notGame(200)},
      {200, "null", ""},
      {200, R"({"online":3,"servers":[{"name":"S","state":"online"}]})", ""},
      // a control character would cut the player's command line
      {200, R"({"assetsPath":"/cdn\u0000/"})", kBadAssets},
      {200, R"({"assetsPath":"/cdn/\u001f"})", kBadAssets},
      {200, R"({"assetsPath":"/cdn/\u007f\u0085"})", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.body);
    fakeHttp http;
    if (r.status) http.answer("/web/status", *r.status, r.body);
    // The address has spaces, a scheme and a path but no port, so each row also shows that it is
    // normalized before the URL checked below is built.
    auto s = server::fetchStatus(&http, " http://127.0.0.1/news ");
    if (r.message.empty()) {
      EXPECT_FALSE(s.err);
    } else {
      ASSERT_TRUE(s.err);
      EXPECT_TRUE(s.err->isUser());
      EXPECT_EQ(s.err->text(), r.message);
    }
    auto reqs = http.requests();
    // One request even after a failure or a redirect code: nothing is retried, and a 301 or 302 is
    // not followed.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].url, "http://127.0.0.1:8080/web/status");
    EXPECT_EQ(reqs[0].body, "");
    EXPECT_EQ(reqs[0].contentType, "");
  }
}

TEST(FetchStatus, NullBodyGivesTheDefaults) {
  fakeHttp http;
  // The body null decodes to an empty document, so each value below is a default or comes from the
  // address alone.
  http.answer("/web/status", 200, "null");
  auto s = server::fetchStatus(&http, "gamehost");
  ASSERT_TRUE(s.value);
  EXPECT_EQ(s.value->server, "gamehost:8080");
  EXPECT_EQ(s.value->base, "http://gamehost:8080");
  EXPECT_EQ(s.value->host, "gamehost");
  EXPECT_EQ(s.value->gamePort, 7210);
  EXPECT_EQ(s.value->policyPort, 8843);
  EXPECT_EQ(s.value->assetsPath, "/cdn_rus/");
  EXPECT_EQ(s.value->online, 0);
  EXPECT_EQ(s.value->state, "online");
  EXPECT_EQ(s.value->name, "");
}

TEST(FetchStatus, RejectedAddressMakesNoRequest) {
  for (const char* server : {"", "   ", "a_b", "host:0", "http://"}) {
    fakeHttp http;
    // An answer is registered so that a request sent by mistake would succeed and show up in the
    // list of requests.
    http.answer("/web/status", 200, "{}");
    auto s = server::fetchStatus(&http, server);
    ASSERT_TRUE(s.err) << server;
    EXPECT_TRUE(s.err->isUser());
    EXPECT_TRUE(http.requests().empty()) << server;
  }
  // A null client is enough here, because the refused address ends the call before the client is
  // used.
  auto s = server::fetchStatus(nullptr, "a_b");
  EXPECT_EQ(s.err->text(), "Địa chỉ máy chủ không hợp lệ: a_b");
}

TEST(LoginReply, UnreadableMembersCountAsAbsent) {
  struct row {
    const char* body;
    bool ok;
    const char* username;
    const char* token;
    const char* error;
  };
  // Members are judged one by one: "ok":"yes" leaves ok false without touching the readable token.
  // If the text is not one complete JSON object, as with the missing brace or the outer array,
  // nothing is taken from it.
  const row rows[] = {
      {R"({"ok":true,"username":"An","token":"t1","error":""})", true, "An", "t1", ""},
      {R"({"OK":true,"UserName":"An","TOKEN":"t1","Extra":[1]})", true, "An", "t1", ""},
      {R"({"ok":"yes","token":"t1"})", false, "", "t1", ""},
      {R"({"ok":true,"token":5,"error":["x"]})", true, "", "", ""},
      {R"({"ok":1,"username":null,"error":"Bị khoá"})", false, "", "", "Bị khoá"},
      {"<html>Bad gateway</html>", false, "", "", ""},
      {R"({"ok":true,"token":"t1")", false, "", "", ""},
      {"[{\"ok\":true}]", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.body);
    server::loginReply l = server::decodeLoginReply(r.body);
    EXPECT_EQ(l.ok, r.ok);
    EXPECT_EQ(l.username, r.username);
    EXPECT_EQ(l.token, r.token);
    EXPECT_EQ(l.error, r.error);
  }
}

TEST(LoginDecision, RulesInOrder) {
  const std::string busy = "Bạn đã thử đăng nhập quá nhiều lần. Vui lòng đợi một phút rồi thử lại.";
  const std::string maint = "Máy chủ đang bảo trì (không ở chế độ game). Vui lòng thử lại sau.";
  // The server's wording of this sentence without the final full stop is replaced by this text.
  // The match is exact, so a small first letter or a leading space lets the server's text through
  // unchanged.
  const std::string wrong = "Sai tài khoản hoặc mật khẩu.";
  const std::string badReply =
      "Máy chủ trả về tên tài khoản hoặc mã đăng nhập không hợp lệ. Vui lòng báo cho quản trị "
      "máy chủ.";
  struct row {
    int status;
    const char* body;
    std::string name;   // success: the account name
    std::string token;  // success: the token
    std::string message;
  };
  // Success needs status 200, ok and a token that is not empty. Codes 429 and 409 have fixed
  // messages that win over the body; otherwise the server's error text is shown, or the status
  // code if there is none. Dot segments count in percent-encoded form too: .%2E reads as two dots
  // and is refused, while three dots, a.. and the incomplete %2 pass.
  const row rows[] = {
      {200, R"({"ok":true,"token":"T","username":"Server_Name"})", "Server_Name", "T", ""},
      {200, R"({"ok":true,"token":" T "})", "đặng văn ân", " T ", ""},
      {200, R"({"ok":true,"token":""})", "", "", "Máy chủ trả lỗi HTTP 200 khi đăng nhập."},
      {200, R"({"ok":false,"token":"T","error":"Tài khoản bị khoá"})", "", "", "Tài khoản bị khoá"},
      {201, R"({"ok":true,"token":"T"})", "", "", "Máy chủ trả lỗi HTTP 201 khi đăng nhập."},
      {429, R"({"error":"Sai tài khoản hoặc mật khẩu"})", "", "", busy},
      {409, R"({"ok":true,"token":"T","error":"x"})", "", "", maint},
      {200, R"({"ok":false,"error":"Sai tài khoản hoặc mật khẩu"})", "", "", wrong},
      {401, R"({"error":"Sai tài khoản hoặc mật khẩu"})", "", "", wrong},
      {500, R"({"error":"Sai tài khoản hoặc mật khẩu"})", "", "", wrong},
      {401, R"({"error":"Sai tài khoản hoặc mật khẩu."})", "", "", wrong},
      {401, R"({"error":"sai tài khoản hoặc mật khẩu"})", "", "", "sai tài khoản hoặc mật khẩu"},
      {401, R"({"error":" Sai tài khoản hoặc mật khẩu"})", "", "", " Sai tài khoản hoặc mật khẩu"},
      {302, "", "", "", "Máy chủ trả lỗi HTTP 302 khi đăng nhập."},
      {502, "<html>Bad gateway</html>", "", "", "Máy chủ trả lỗi HTTP 502 khi đăng nhập."},
      // a control character would cut the player's command line
      {200, R"({"ok":true,"token":"T\u0000-Pusername=x"})", "", "", badReply},
      {200, R"({"ok":true,"token":"T","username":"An\n"})", "", "", badReply},
      {200, R"({"ok":true,"token":"\u001f","username":"An"})", "", "", badReply},
      {200, R"({"ok":true,"token":"T\u007f","username":"Ân\u00a0"})", "Ân\u00a0", "T\x7f", ""},
      // a dot segment would move the movie's address to another folder
      {200, R"({"ok":true,"token":"."})", "", "", badReply},
      {200, R"({"ok":true,"token":".."})", "", "", badReply},
      {200, R"({"ok":true,"token":"%2e%2E"})", "", "", badReply},
      {200, R"({"ok":true,"token":".%2E"})", "", "", badReply},
      {200, R"({"ok":true,"token":"%2e"})", "", "", badReply},
      {200, R"({"ok":true,"token":"...","username":"An"})", "An", "...", ""},
      {200, R"({"ok":true,"token":"%2","username":"An"})", "An", "%2", ""},
      {200, R"({"ok":true,"token":"a..","username":"An"})", "An", "a..", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.status) + " " + r.body);
    // The typed name is used only if the reply names no account, and then in lower case, letters
    // outside ASCII included. A name from the reply keeps its case, as Server_Name does.
    auto g = server::decideLogin(r.status, server::decodeLoginReply(r.body), "ĐẶNG Văn ÂN");
    if (r.message.empty()) {
      ASSERT_TRUE(g.value);
      EXPECT_EQ(g.value->username, r.name);
      EXPECT_EQ(g.value->token, r.token);
    } else {
      ASSERT_TRUE(g.err);
      EXPECT_TRUE(g.err->isUser());
      EXPECT_EQ(g.err->text(), r.message);
    }
  }
}

TEST(ApiLogin, PostsTheTwoTextsToTheServersLoginAddress) {
  fakeHttp http;
  http.answer("/api/login", 200, R"({"ok":true,"token":"abc"})");
  server::info info;
  info.server = "10.0.0.5:8080";
  info.base = "http://10.0.0.5:8080";
  // The quote, the backslash, the line break and the two-byte letter arrive unchanged only if the
  // JSON is escaped and encoded correctly.
  const std::string password = "p\"ass\\ \u00e0\n<&>";
  auto g = server::apiLogin(&http, "Ân", password, info);
  ASSERT_TRUE(g.value);
  // The reply has no username, so the lower-case form of the typed name comes back, although the
  // request carries the name as typed.
  EXPECT_EQ(g.value->username, "ân");
  EXPECT_EQ(g.value->token, "abc");
  auto reqs = http.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].url, "http://10.0.0.5:8080/api/login");
  EXPECT_EQ(reqs[0].contentType, "application/json; charset=utf-8");
  // Comparing parsed values leaves member order and the style of escaping open, yet a further
  // member would fail the test.
  auto body = nlohmann::json::parse(reqs[0].body);
  EXPECT_EQ(body, (nlohmann::json{{"username", "Ân"}, {"password", password}}));

  http.fail("/api/login");
  g = server::apiLogin(&http, "an", "pw", info);
  ASSERT_TRUE(g.err);
  EXPECT_EQ(g.err->text(),
            "Không kết nối được máy chủ 10.0.0.5:8080. Kiểm tra địa chỉ máy chủ và kết nối mạng.");
}

}  // namespace
