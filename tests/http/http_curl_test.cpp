// The native HTTP client and the two exchanges against the development game server on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "dev_server.h"
#include "http.h"
#include "server_exchange.h"

using namespace server;
using namespace http;

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::string noConnection(int port) {
  return "Không kết nối được máy chủ 127.0.0.1:" + std::to_string(port) +
         ". Kiểm tra địa chỉ máy chủ và kết nối mạng.";
}

// A development server that is already listening once constructed. The order of the members
// matters: port is initialised from server.start(), so server has to be declared, and therefore
// built, before it.
struct running {
  devServer server;
  int port;
  explicit running(devServerOptions o) : server(std::move(o)), port(server.start()) {
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a constructor. A failed
    // start is recorded but the test body still runs.
    EXPECT_GT(port, 0);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }
  std::string url(const std::string& path) const { return "http://" + address() + path; }
};

// Base settings that tests adjust before starting a server. Port 0 leaves the choice of port to
// the system, so several servers can run at once, as in the redirect test. The single account has
// capital letters so that logins can check how case is treated.
devServerOptions options() {
  devServerOptions o;
  o.port = 0;
  o.accounts["Đức_An"] = "mật khẩu";
  return o;
}

// A port on which nothing listens: bound, then closed.
int closedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  // The port has to be read back before the close: a was bound with port 0, and only the open
  // socket knows which number was given.
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// Looks a header up without regard to case and returns the first match. An absent header gives the
// marker text, which differs from a header sent with an empty value.
std::string header(const seenRequest& r, const std::string& name) {
  for (auto& [k, v] : r.headers)
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  return "<none>";
}

TEST(HttpTransport, StatusAndLoginAgainstTheGameServer) {
  devServerOptions o = options();
  o.online = 17;
  o.assetsPath = "/files";
  running s(o);
  auto http = http::makeClient();
  // The path, query and fragment typed after the address must be dropped: the result is the bare
  // host and port, and the request below goes to /web/status.
  auto info = server::fetchStatus(http.get(), "http://" + s.address() + "/ignored?x#y");
  ASSERT_TRUE(info.value) << info.err->text();
  EXPECT_EQ(info.value->server, s.address());
  EXPECT_EQ(info.value->online, 17);
  // The server said /files and the slash at the end was added. Callers rely on it when they append
  // to this path, as the game file test does.
  EXPECT_EQ(info.value->assetsPath, "/files/");
  EXPECT_EQ(info.value->name, "Quellmar (dev)");

  // The login is typed in lower case and still matches; the grant carries the account's own
  // spelling, not the typed one.
  auto grant = server::apiLogin(http.get(), "đức_an", "mật khẩu", *info.value);
  ASSERT_TRUE(grant.value) << grant.err->text();
  EXPECT_EQ(grant.value->username, "Đức_An");
  EXPECT_FALSE(grant.value->token.empty());
  auto wrong = server::apiLogin(http.get(), "đức_an", "sai", *info.value);
  ASSERT_TRUE(wrong.err);
  EXPECT_EQ(wrong.err->text(), "Sai tài khoản hoặc mật khẩu.");

  auto reqs = s.server.requests();
  // One status request and two logins, in that order, so nothing was retried or sent in addition.
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target, "/web/status");
  EXPECT_EQ(header(reqs[0], "Content-Type"), "<none>");
  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].target, "/api/login");
  EXPECT_EQ(header(reqs[1], "Content-Type"), "application/json; charset=utf-8");
  // With exceptions off, an unreadable body parses to a discarded value, which fails the
  // comparison instead of throwing.
  EXPECT_EQ(nlohmann::json::parse(reqs[1].body, nullptr, false),
            (nlohmann::json{{"username", "đức_an"}, {"password", "mật khẩu"}}));
  for (const seenRequest& r : reqs) {
    for (const char* h : {"Cookie", "Expect", "User-Agent", "Authorization", "Referer"})
      EXPECT_EQ(header(r, h), "<none>") << r.target << " " << h;
  }
}

TEST(HttpTransport, MaintenanceRefusesLogins) {
  devServerOptions o = options();
  o.state = "maintenance";
  running s(o);
  auto http = http::makeClient();
  auto info = server::fetchStatus(http.get(), s.address());
  // Maintenance is still a successful status; only the login that follows is refused.
  ASSERT_TRUE(info.value);
  EXPECT_EQ(info.value->state, "maintenance");
  auto g = server::apiLogin(http.get(), "Đức_An", "mật khẩu", *info.value);
  EXPECT_EQ(g.err->text(), "Máy chủ đang bảo trì (không ở chế độ game). Vui lòng thử lại sau.");
}

TEST(HttpTransport, StatusFailuresFromARealServer) {
  struct row {
    misbehaviour m;
    std::string message;  // %s for the address; empty: success
  };
  // Leaves %s in place for the row loop to fill by plain text replacement; it is never used as a
  // printf format.
  auto notGame = [](int code) {
    return "Địa chỉ %s không phải máy chủ Quellmar (HTTP " + std::to_string(code) + ").";
  };
  // A 200 alone is not enough: HTML, an empty body, a number sent as a string and text after the
  // document are all refused. A bare null is the exception and counts as a valid status.
  const row rows[] = {
      {{.status = 500}, notGame(500)},
      {{.status = 404, .body = "Not found"}, notGame(404)},
      {{.body = "<html><body>It works</body></html>"}, notGame(200)},
      {{.body = ""}, notGame(200)},
      {{.body = R"({"online":"3"})"}, notGame(200)},
      {{.body = R"({"online":3} trailing)"}, notGame(200)},
      {{.reset = true}, "Không kết nối được máy chủ %s. Kiểm tra địa chỉ máy chủ và kết nối mạng."},
      {{.body = "null"}, ""},
  };
  auto http = http::makeClient();
  for (const row& r : rows) {
    devServerOptions o = options();
    o.status = r.m;
    // Each row has its own server and so its own port, while the one client is reused across them.
    running s(o);
    auto info = server::fetchStatus(http.get(), s.address());
    std::string want = r.message;
    if (auto at = want.find("%s"); at != std::string::npos) want.replace(at, 2, s.address());
    if (want.empty()) {
      EXPECT_TRUE(info.value) << info.err->text();
    } else {
      ASSERT_TRUE(info.err) << want;
      EXPECT_EQ(info.err->text(), want);
    }
  }
}

TEST(HttpTransport, LoginFailuresFromARealServer) {
  struct row {
    misbehaviour m;
    std::string message;  // %s for the address
  };
  // Which source wins: 429 and 409 have fixed messages, and 429 ignores the error in its body. For
  // 500 and 403 the body's error is shown, with a full stop added if it lacks one. An empty token
  // fails despite ok being true, and a body that is not JSON falls back to the HTTP code.
  const row rows[] = {
      {{.status = 429, .body = R"({"error":"Sai tài khoản hoặc mật khẩu"})"},
       "Bạn đã thử đăng nhập quá nhiều lần. Vui lòng đợi một phút rồi thử lại."},
      {{.status = 409}, "Máy chủ đang bảo trì (không ở chế độ game). Vui lòng thử lại sau."},
      {{.status = 500, .body = R"({"error":"Sai tài khoản hoặc mật khẩu"})"},
       "Sai tài khoản hoặc mật khẩu."},
      {{.status = 403, .body = R"({"ok":false,"error":"Tài khoản bị khoá."})"},
       "Tài khoản bị khoá."},
      {{.body = R"({"ok":true,"token":""})"}, "Máy chủ trả lỗi HTTP 200 khi đăng nhập."},
      {{.status = 502, .body = "<html>Bad gateway</html>"},
       "Máy chủ trả lỗi HTTP 502 khi đăng nhập."},
      {{.reset = true}, "Không kết nối được máy chủ %s. Kiểm tra địa chỉ máy chủ và kết nối mạng."},
  };
  auto http = http::makeClient();
  for (const row& r : rows) {
    devServerOptions o = options();
    // Only the login misbehaves, so the status fetched first succeeds and supplies the info that
    // apiLogin needs.
    o.login = r.m;
    running s(o);
    auto info = server::fetchStatus(http.get(), s.address());
    ASSERT_TRUE(info.value);
    auto g = server::apiLogin(http.get(), "Đức_An", "mật khẩu", *info.value);
    std::string want = r.message;
    if (auto at = want.find("%s"); at != std::string::npos) want.replace(at, 2, s.address());
    ASSERT_TRUE(g.err) << want;
    EXPECT_EQ(g.err->text(), want);
  }
}

TEST(HttpTransport, RedirectIsTheAnswer) {
  // The target is a healthy server with the same account, so a client that followed either
  // redirect would succeed there and leave a request behind.
  running target(options());
  devServerOptions o = options();
  o.status.redirect = target.url("/web/status");
  o.login.redirect = target.url("/api/login");
  running s(o);
  auto http = http::makeClient();
  auto info = server::fetchStatus(http.get(), s.address());
  EXPECT_EQ(info.err->text(),
            "Địa chỉ " + s.address() + " không phải máy chủ Quellmar (HTTP 302).");
  // The status call failed, so there is no info to pass on. It is filled in by hand to reach the
  // login: server without the scheme, base with it.
  server::info direct;
  direct.server = s.address();
  direct.base = "http://" + s.address();
  auto g = server::apiLogin(http.get(), "Đức_An", "mật khẩu", direct);
  EXPECT_EQ(g.err->text(), "Máy chủ trả lỗi HTTP 302 khi đăng nhập.");
  // The password went to the address it was meant for and nowhere else.
  EXPECT_TRUE(target.server.requests().empty());
}

TEST(HttpTransport, BodiesAreReadUpTo64KiB) {
  const std::string doc = R"({"online":9})";
  struct row {
    std::string body;
    size_t padTo;
    bool decodes;
  };
  // The first body is 12 + 200000 bytes and is cut to 65536, leaving valid JSON and white space.
  // In the second the x is byte 65537, so it is never seen; inside the cap it would make the
  // document invalid. The third is 9 + 70000 + 2 bytes, and the cut removes the closing quote.
  const row rows[] = {
      {doc, 200000, true},  // document, then 200 KB of white space
      {doc + std::string(65536 - doc.size(), ' ') + "x", 0, true},     // garbage just past the cap
      {R"({"name":")" + std::string(70000, 'a') + R"("})", 0, false},  // cut inside a string
  };
  for (const row& r : rows) {
    devServerOptions o = options();
    o.status.body = r.body;
    o.status.padTo = r.padTo;
    running s(o);
    auto http = http::makeClient();
    // The raw exchange comes first, to show that a body over the limit is shortened and returned
    // as a value, not reported as an error. fetchStatus below then asks again and decodes it.
    auto res = http->exchange({"GET", s.url("/web/status"), {}, ""});
    ASSERT_TRUE(res.value);
    EXPECT_EQ(res.value->status, 200);
    EXPECT_EQ(res.value->body.size(), http::kBodyLimit);
    EXPECT_EQ(res.value->body, (r.body + std::string(r.padTo, ' ')).substr(0, http::kBodyLimit));
    auto info = server::fetchStatus(http.get(), s.address());
    EXPECT_EQ(bool(info.value), r.decodes);
    if (!r.decodes) {
      EXPECT_EQ(info.err->text(),
                "Địa chỉ " + s.address() + " không phải máy chủ Quellmar (HTTP 200).");
    }
  }
}

TEST(HttpTransport, NoAnswerIsNoConnection) {
  devServerOptions reset = options();
  reset.status.reset = true;
  running r(reset);
  devServerOptions slow = options();
  slow.status.delayMs = 5000;
  running d(slow);
  // Picked after both servers are listening, so neither of them can be given this port.
  int closed = closedPort();
  auto http = http::makeClient(milliseconds(1000));
  struct row {
    int port;
    milliseconds atMost;
  };
  // The reset and the closed port must fail in under 900 ms, before the client's 1000 ms limit
  // could be the cause. The slow server would answer after 5000 ms, so finishing within 2500 ms
  // shows that the limit ended the wait.
  for (row w : {row{r.port, milliseconds(900)}, row{closed, milliseconds(900)},
                row{d.port, milliseconds(2500)}}) {
    auto t0 = steady_clock::now();
    auto info = server::fetchStatus(http.get(), "127.0.0.1:" + std::to_string(w.port));
    auto took = steady_clock::now() - t0;
    ASSERT_TRUE(info.err);
    EXPECT_EQ(info.err->text(), noConnection(w.port));
    EXPECT_LT(took, w.atMost);
  }
}

// A server that trickles its body one byte a second is cut off at the 12-second deadline, and
// the bytes read by then are the body.
TEST(HttpTransport, TrickledBodyEndsAtTheDeadline) {
  devServerOptions o = options();
  // At one byte a second the whole body would need about 40 seconds, so only the deadline can end
  // the exchange near 12. The lower bound of 9 bytes leaves room for a slow start.
  o.status.body = std::string(40, 'x');
  o.status.trickleMs = 1000;
  running s(o);
  auto http = http::makeClient();
  auto t0 = steady_clock::now();
  auto res = http->exchange({"GET", s.url("/web/status"), {}, ""});
  auto took = steady_clock::now() - t0;
  ASSERT_TRUE(res.value);
  EXPECT_EQ(res.value->status, 200);
  EXPECT_GE(res.value->body.size(), 9u);
  EXPECT_LE(res.value->body.size(), 12u);
  EXPECT_GE(took, milliseconds(11900));
  EXPECT_LT(took, milliseconds(13500));
}

TEST(HttpTransport, ConcurrencyOfManyExchanges) {
  running s(options());
  auto http = http::makeClient();
  std::vector<std::thread> threads;
  // One slot per thread, so the counts need no lock; they are read only after the joins. The
  // client itself is shared by all eight threads.
  std::vector<int> ok(8, 0);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 5; ++k) {
        auto info = server::fetchStatus(http.get(), s.address());
        if (info.value && info.value->gamePort == 7210) ++ok[i];
      }
    });
  for (auto& t : threads) t.join();
  for (int n : ok) EXPECT_EQ(n, 5);
}

TEST(GameServerTool, GameFilesNeedAToken) {
  running s(options());
  auto http = http::makeClient();
  auto info = server::fetchStatus(http.get(), s.address());
  auto g = server::apiLogin(http.get(), "Đức_An", "mật khẩu", *info.value);
  ASSERT_TRUE(g.value);
  // assetsPath ends with a slash, so the parts join directly. With /files/ as the path, a file's
  // address would be base, /files/k/, the token, then /Game/Client.swf.
  std::string base = info.value->base + info.value->assetsPath + "k/";
  auto file = http->exchange({"GET", base + g.value->token + "/Game/Client.swf", {}, ""});
  EXPECT_EQ(file.value->status, 200);
  // A refusal by the server is still an answer, so it arrives as a value with status 403 and not
  // as an error.
  EXPECT_EQ(http->exchange({"GET", base + "nope/Game/Client.swf", {}, ""}).value->status, 403);
  // These pages open without a token, with or without a query.
  for (const char* page : {"/", "/tai-khoan", "/tai-khoan?tab=doi-mat-khau"})
    EXPECT_EQ(http->exchange({"GET", s.url(page), {}, ""}).value->status, 200) << page;
}

}  // namespace
