// The WinHTTP client under Wine against a socket server inside the test, which shows each raw
// request and answers byte for byte as the test scripts it.
#include "http.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "freed_memory.h"
#include "server_exchange.h"

using namespace http;
using namespace server;

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// One server gives this same answer to each connection it accepts, so a test that needs different
// behaviour makes another server. With reset set, the answer is never looked at and may be empty;
// otherwise it needs the blank line that ends its headers, since the trickling starts after it.
struct script {
  std::string answer;  // status line, headers and body as sent
  int delayMs = 0;     // before the answer
  int trickleMs = 0;   // between the bytes of the body
  bool reset = false;  // an RST instead of an answer
};

class scriptedServer {
 public:
  explicit scriptedServer(script s) : s_(std::move(s)) {
    WSADATA w;
    WSAStartup(MAKEWORD(2, 2), &w);
    listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The zeroed address leaves the port at 0, so the system picks a free one and getsockname
    // reads it back. Nothing here depends on a fixed port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(listen_, 16);
    // Started last, in the constructor's body: every member serve() uses exists by then, even
    // those declared after thread_, and the socket is already listening, so a client may connect
    // as soon as the constructor returns.
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters. stop_ cuts short a running pause or trickle, closing the listening socket
  // makes a blocked accept fail so that serve() returns, and the join keeps the thread from using
  // the members or Winsock after they are gone.
  ~scriptedServer() {
    stop_ = true;
    closesocket(listen_);
    thread_.join();
    WSACleanup();
  }
  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return "http://" + address() + path; }
  // Returns a copy made under the lock, as the server thread may still be adding requests.
  std::vector<std::string> requests() {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  void serve() {
    while (!stop_) {
      // Connections are handled one after another on this thread; others wait in the listen queue,
      // so a delayed answer holds up those behind it.
      SOCKET c = accept(listen_, nullptr, nullptr);
      if (c == INVALID_SOCKET) return;
      handle(c);
    }
  }
  // One request per connection, then the scripted answer.
  void handle(SOCKET c) {
    std::string req;
    char buf[4096];
    // The full length is unknown until the headers have ended, and npos keeps the loop reading
    // until then.
    size_t need = std::string::npos;
    while (req.size() < need) {
      int n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      req.append(buf, n);
      auto end = req.find("\r\n\r\n");
      if (end != std::string::npos && need == std::string::npos) {
        size_t length = 0;
        auto cl = req.find("Content-Length: ");
        // Only a match before the blank line counts, so the same text inside a body is not taken
        // for the header. 16 is the length of "Content-Length: ".
        if (cl != std::string::npos && cl < end)
          length = std::strtoul(req.c_str() + cl + 16, nullptr, 10);
        // With the blank line at 120 and a length of 13, need is 120 + 4 + 13 = 137. Without a
        // length the request ends with its headers.
        need = end + 4 + length;
      }
    }
    {
      std::lock_guard lock(mu_);
      seen_.push_back(std::move(req));  // moved: no freed copy of a request body
    }
    // The request is recorded before any delay or reset, so a test can see it even when the client
    // got no answer.
    if (s_.delayMs) pause(s_.delayMs);
    if (s_.reset) {
      // Lingering for zero seconds makes closesocket abort the connection with an RST instead of
      // the usual orderly close.
      linger l{1, 0};
      setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&l), sizeof l);
      closesocket(c);
      return;
    }
    size_t body = s_.answer.find("\r\n\r\n") + 4;
    if (!s_.trickleMs) {
      send(c, s_.answer.data(), int(s_.answer.size()), 0);
    } else {
      send(c, s_.answer.data(), int(body), 0);
      for (size_t i = body; i < s_.answer.size() && !stop_; ++i) {
        pause(s_.trickleMs);
        // A failed send means the client has gone, and the rest of the body is dropped.
        if (send(c, &s_.answer[i], 1, 0) != 1) break;
      }
    }
    shutdown(c, SD_SEND);
    closesocket(c);
  }
  // Sleeps in slices of 10 ms, so the destructor need not wait out a delay of several seconds.
  void pause(int ms) {
    auto end = steady_clock::now() + milliseconds(ms);
    while (!stop_ && steady_clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
  }

  script s_;
  SOCKET listen_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> seen_;
};

// extra is empty or whole header lines, each with its own CRLF, because the blank line follows it
// directly. "Connection: close" matches handle(), which serves one request per connection.
std::string answer(int status, const std::string& extra, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
         extra + "\r\n" + body;
}

// The CRLF in front ties the name to the start of a line, so "Cookie" does not match
// "Set-Cookie:". Both sides are lowered because header names ignore case.
bool hasHeader(const std::string& req, const std::string& name) {
  std::string lower = req, n = "\r\n" + name + ":";
  for (auto& c : lower) c = char(tolower(c));
  for (auto& c : n) c = char(tolower(c));
  return lower.find(n) != std::string::npos;
}

TEST(WinHttpTransport, HeadersSentAndCookiesIgnored) {
  scriptedServer s({answer(200, "Set-Cookie: sid=1; Path=/\r\n", R"({"ok":true,"token":"T"})")});
  auto http = http::makeClient();
  server::info info;
  info.server = s.address();
  info.base = "http://" + s.address();
  auto g = apiLogin(http.get(), "ĐỨC", "mật khẩu", info);
  ASSERT_TRUE(g.value) << g.err->text();
  // The scripted answer holds no name, so this one comes from the typed "ĐỨC", lowered with its
  // Vietnamese letters.
  EXPECT_EQ(g.value->username, "đức");
  // Uses the same client again: had it stored the cookie from the first answer, this request would
  // carry it.
  auto again = http->exchange({"GET", s.url("/web/status"), {}, ""});
  ASSERT_TRUE(again.value);

  auto reqs = s.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].rfind("POST /api/login HTTP/1.1\r\n", 0), 0u) << reqs[0];
  EXPECT_NE(reqs[0].find("\r\nContent-Type: application/json; charset=utf-8\r\n"),
            std::string::npos)
      << reqs[0];
  EXPECT_NE(reqs[0].find(R"("password":"mật khẩu")"), std::string::npos) << reqs[0];
  EXPECT_EQ(reqs[1].rfind("GET /web/status HTTP/1.1\r\n", 0), 0u) << reqs[1];
  EXPECT_FALSE(hasHeader(reqs[1], "Content-Type")) << reqs[1];
  for (const std::string& r : reqs) {
    EXPECT_FALSE(hasHeader(r, "Cookie")) << r;
    EXPECT_FALSE(hasHeader(r, "User-Agent")) << r;
  }
}

TEST(WinHttpTransport, RequestBodyIsWipedOnceSent) {
  const std::string secret = "Mk9-wipe-me-4f7c2e91d0b3a6-correct-horse";
  scriptedServer s({answer(200, "", "{}")});
  auto http = http::makeClient();
  const http::request req{"POST", s.url("/api/login"),
                          secret::text(R"({"password":")" + secret + R"("})"),
                          "application/json; charset=utf-8"};
  // Watching starts after the request is built, so the temporary strings that held the secret are
  // already freed and do not count. req itself outlives stop().
  freedMemory::watch(secret);
  auto r = http->exchange(req);
  // WinHTTP's last notice about the request, which frees what the exchange kept, may come later.
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(freedMemory::stop(), 0);
  ASSERT_TRUE(r.value);
  // Shows that the secret really was sent, without which a count of 0 would prove nothing.
  EXPECT_NE(s.requests().at(0).find(secret), std::string::npos);
}

TEST(WinHttpTransport, RedirectIsTheAnswer) {
  scriptedServer s({answer(302, "Location: /elsewhere\r\n", "")});
  auto http = http::makeClient();
  auto info = fetchStatus(http.get(), s.address());
  ASSERT_TRUE(info.err);
  EXPECT_EQ(info.err->text(),
            "Địa chỉ " + s.address() + " không phải máy chủ Quellmar (HTTP 302).");
  // A followed redirect would show up here as a second request.
  EXPECT_EQ(s.requests().size(), 1u);
}

TEST(WinHttpTransport, BodyIsReadUpTo64KiB) {
  std::string body = R"({"online":9})" + std::string(200000, ' ');
  scriptedServer s({answer(200, "", body)});
  auto http = http::makeClient();
  auto res = http->exchange({"GET", s.url("/web/status"), {}, ""});
  ASSERT_TRUE(res.value);
  EXPECT_EQ(res.value->status, 200);
  // The surplus is cut off without an error: 200,012 bytes are sent and the first kBodyLimit come
  // back.
  EXPECT_EQ(res.value->body, body.substr(0, http::kBodyLimit));
}

TEST(WinHttpTransport, NoAnswerIsAnError) {
  auto http = http::makeClient(milliseconds(1500));
  {
    scriptedServer reset({"", 0, 0, true});
    auto info = fetchStatus(http.get(), reset.address());
    ASSERT_TRUE(info.err);
    EXPECT_EQ(info.err->text(), "Không kết nối được máy chủ " + reset.address() +
                                    ". Kiểm tra địa chỉ máy chủ và kết nối mạng.");
  }
  int closedPort;
  {
    // Lives just long enough to get a port from the system; once it is destroyed, nothing of this
    // test listens there.
    scriptedServer gone({answer(200, "", "{}")});
    closedPort = gone.port();
  }
  auto refused =
      http->exchange({"GET", "http://127.0.0.1:" + std::to_string(closedPort) + "/", {}, ""});
  EXPECT_TRUE(refused.err);

  scriptedServer slow({answer(200, "", "{}"), 8000});
  auto t0 = steady_clock::now();
  auto late = http->exchange({"GET", slow.url("/web/status"), {}, ""});
  auto took = steady_clock::now() - t0;
  EXPECT_TRUE(late.err);
  // The client's limit is 1500 ms and the answer comes after 8000, so a time between these bounds
  // shows that the limit ended the wait. The lower bound leaves some room for timer error.
  EXPECT_GE(took, milliseconds(1400));
  EXPECT_LT(took, milliseconds(4000));
}

// A body trickled one byte a second ends at the 12-second deadline with the bytes read so far.
TEST(WinHttpTransport, TrickledBodyEndsAtTheDeadline) {
  // The whole body would take 40 seconds. The first byte leaves after one second, so at most about
  // 12 arrive by the deadline, and the short body still counts as an answer.
  scriptedServer s({answer(200, "", std::string(40, 'x')), 0, 1000});
  auto http = http::makeClient();
  auto t0 = steady_clock::now();
  auto res = http->exchange({"GET", s.url("/web/status"), {}, ""});
  auto took = steady_clock::now() - t0;
  ASSERT_TRUE(res.value);
  EXPECT_EQ(res.value->status, 200);
  EXPECT_GE(res.value->body.size(), 8u);
  EXPECT_LE(res.value->body.size(), 12u);
  EXPECT_GE(took, milliseconds(11800));
  EXPECT_LT(took, milliseconds(14500));
}

TEST(WinHttpTransport, ConcurrencyOfExchanges) {
  scriptedServer s({answer(200, "", R"({"online":3})")});
  // One client is shared by all the threads, which is the point of the test: 6 threads with 3
  // queries each must give 18 good answers.
  auto http = http::makeClient();
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 3; ++k) {
        auto info = fetchStatus(http.get(), s.address());
        if (info.value && info.value->online == 3) ++ok;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 18);
}

}  // namespace
