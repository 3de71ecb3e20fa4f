/*
 * Runs the status and login commands on a launcher whose HTTP client and clock belong to the test,
 * with the settings directory moved to a temporary one. A login first asks the server for its
 * status and then posts the name and password. The tests look at four things afterwards: the
 * reply, the requests the fake recorded, the session in l.sess, and the settings both as held in
 * l.settings and as saved on disk.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "commands.h"
#include "fake_http.h"
#include "settings.h"
#include "test_env.h"

using namespace commands;
using namespace settings;

namespace {

// The figures here come back in the expected values below: online goes to the reply, gamePort and
// assetsPath to the session, and the one server entry gives the reply its name and state.
const char* const kStatusBody =
    R"({"online":5,"gamePort":7000,"assetsPath":"/a/","servers":[{"name":"Máy 1","state":"online"}]})";

class GameCommands : public ::testing::Test {
 protected:
  // The order of these members matters: the directory exists before env takes its path, and env is
  // in place before the launcher is built. Destruction runs the other way round.
  tempDir appData;
  scopedConfigHome env{appData.str()};
  launcher l;
  std::shared_ptr<fakeHttp> http = std::make_shared<fakeHttp>();
  // Stands still unless a test moves it, so times can be compared exactly.
  std::chrono::steady_clock::time_point clock{std::chrono::hours(100)};

  GameCommands() {
    l.sys.http = http;
    // Reads the member at the time of the call, so a test can move the clock after the launcher is
    // set up.
    l.sys.now = [this] { return clock; };
    http->answer("/web/status", 200, kStatusBody);
    // The name differs from those the tests type, which shows whether the server's spelling or the
    // typed one was kept.
    http->answer("/api/login", 200, R"({"ok":true,"token":"tok","username":"An_Server"})");
  }

  // Gives a printable text when there is no error, so that a comparison fails with a message and
  // nothing null is dereferenced.
  std::string error(const commands::reply& r) { return r.err() ? r.err()->text() : "<none>"; }
  session::ref current() { return l.sess.get(); }
  // The record the launcher holds in memory; settings::load reads the file instead.
  settings::record stored() { return l.settings.read(); }
  // Stores an earlier login and settings, so tests can see what a failed login leaves alone.
  void earlierLogin() {
    auto s = std::make_shared<session::login>();
    s->username = "old";
    s->token = "old-token";
    l.sess.set(s);
    settings::record c;
    c.server = "old:1";
    c.remember = true;
    c.username = "old";
    // Replaces the held record without writing the file. The failed login test depends on that
    // when it expects no file at the end.
    l.settings.reset(c);
  }
};

TEST_F(GameCommands, StatusAnswersWithTheServersFigures) {
  // Only host and port of the typed URL are used: the path "/news" is dropped and the request goes
  // to "/web/status" on the same address.
  commands::reply r =
      commands::runCommand(l, "status", R"({"server":"http://127.0.0.1:9000/news"})");
  ASSERT_FALSE(r.err()) << error(r);
  const commands::result want = {{"server", std::string("127.0.0.1:9000")},
                                 {"online", int64_t(5)},
                                 {"state", std::string("online")},
                                 {"name", std::string("Máy 1")}};
  EXPECT_EQ(r.members(), want);
  EXPECT_EQ(http->requests().at(0).url, "http://127.0.0.1:9000/web/status");
}

// Covers a failure before any request, for the empty address, and one during the exchange. In the
// second the port 8080 was filled in for "gamehost".
TEST_F(GameCommands, StatusFailuresChangeNothing) {
  earlierLogin();
  settings::record before = stored();
  session::ref sess = current();
  commands::reply r = commands::runCommand(l, "status", R"({"server":""})");
  EXPECT_TRUE(r.err());
  EXPECT_EQ(error(r), "Hãy nhập địa chỉ máy chủ, ví dụ 127.0.0.1:8080");
  http->fail("/web/status");
  r = commands::runCommand(l, "status", R"({"server":"gamehost"})");
  EXPECT_EQ(error(r),
            "Không kết nối được máy chủ gamehost:8080. Kiểm tra địa chỉ máy chủ và kết nối mạng.");
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(current(), sess);
}

// The checks run in the order name, password, address. The first row breaks all three and gets the
// message for the name, the third breaks two and gets the one for the password.
TEST_F(GameCommands, LoginChecksInOrderBeforeAnyExchange) {
  struct row {
    const char* params;
    const char* message;
  };
  // U+3000, the ideographic space, counts as blank when the name is trimmed, like the space and
  // the tab.
  const row rows[] = {
      {R"({"username":" \t\u3000 ","password":"","server":""})", "Hãy nhập tài khoản."},
      {R"({"password":"pw","server":"gamehost"})", "Hãy nhập tài khoản."},
      {R"({"username":"an","password":"","server":""})", "Hãy nhập mật khẩu."},
      {R"({"username":"an","server":"gamehost"})", "Hãy nhập mật khẩu."},
      {R"({"username":"an","password":"pw","server":" "})",
       "Hãy nhập địa chỉ máy chủ, ví dụ 127.0.0.1:8080"},
      {R"({"username":"an","password":"pw","server":"a_b:abc"})", "Cổng máy chủ không hợp lệ: abc"},
  };
  for (const row& r : rows) {
    commands::reply res = commands::runCommand(l, "login", r.params);
    EXPECT_TRUE(res.err()) << r.params;
    EXPECT_EQ(error(res), r.message) << r.params;
  }
  // Not even the status request was sent, so a typing mistake costs no network traffic.
  EXPECT_TRUE(http->requests().empty());
  EXPECT_FALSE(current());
  EXPECT_FALSE(std::filesystem::exists(settings::filePath()));
}

TEST_F(GameCommands, LoginStoresSessionAndSettings) {
  // Moves the clock off its starting value, so that s->at shows the time was read during the
  // login.
  clock += std::chrono::seconds(42);
  commands::reply r = commands::runCommand(
      l, "login",
      R"({"server":"http://10.0.0.5:8080/news","username":"  An  ","password":"   ","remember":true})");
  ASSERT_FALSE(r.err()) << error(r);
  const commands::result want = {{"username", std::string("An_Server")},
                                 {"server", std::string("10.0.0.5:8080")},
                                 {"online", int64_t(5)},
                                 {"state", std::string("online")},
                                 {"name", std::string("Máy 1")}};
  EXPECT_EQ(r.members(), want);

  // Status comes first and login second, so index 1 is the request that carries the name and
  // password.
  auto reqs = http->requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].url, "http://10.0.0.5:8080/api/login");
  // The name goes trimmed, the password of spaces as typed.
  EXPECT_NE(reqs[1].body.find(R"("username":"An")"), std::string::npos) << reqs[1].body;
  EXPECT_NE(reqs[1].body.find(R"("password":"   ")"), std::string::npos) << reqs[1].body;

  session::ref s = current();
  ASSERT_TRUE(s);
  // The name in the server's answer wins over the typed "An", in the session and in the settings
  // alike.
  EXPECT_EQ(s->username, "An_Server");
  EXPECT_EQ(s->token, "tok");
  EXPECT_EQ(s->at, clock);
  EXPECT_EQ(s->info.server, "10.0.0.5:8080");
  EXPECT_EQ(s->info.gamePort, 7000);
  EXPECT_EQ(s->info.assetsPath, "/a/");

  settings::record c = stored();
  EXPECT_EQ(c.server, "10.0.0.5:8080");
  EXPECT_TRUE(c.remember);
  EXPECT_EQ(c.username, "An_Server");
  EXPECT_EQ(settings::load(), c);  // saved as well
  // The password reaches no file.
  EXPECT_EQ(readAll(settings::filePath()).find("   \""), std::string::npos);
}

TEST_F(GameCommands, LoginWithoutRememberForgetsTheStoredName) {
  earlierLogin();
  // Without a username in the answer the typed name is used in lower case. "ĐỨC" becoming "đức"
  // needs lowering beyond ASCII.
  http->answer("/api/login", 200, R"({"ok":true,"token":"tok"})");
  commands::reply r =
      commands::runCommand(l, "login", R"({"server":"gamehost","username":"ĐỨC","password":"pw"})");
  ASSERT_FALSE(r.err()) << error(r);
  EXPECT_EQ(std::get<std::string>(r.members().at("username")), "đức");
  // Leaving out remember clears the stored name as well as the flag, while the server address is
  // still updated. The session keeps the name for as long as it lasts.
  settings::record c = stored();
  EXPECT_FALSE(c.remember);
  EXPECT_EQ(c.username, "");
  EXPECT_EQ(c.server, "gamehost:8080");
  EXPECT_EQ(settings::load(), c);
  EXPECT_EQ(current()->username, "đức");
}

TEST_F(GameCommands, FailedLoginKeepsTheEarlierSessionAndSettings) {
  earlierLogin();
  settings::record before = stored();
  session::ref sess = current();
  struct row {
    int status;  // 0: the login exchange fails
    const char* body;
    const char* message;
  };
  // A 200 without a token counts as a failure too. The server's own text for 401 is shown with a
  // full stop added, and 429 has a fixed text because its body is empty.
  const row rows[] = {
      {401, R"({"error":"Sai tài khoản hoặc mật khẩu"})", "Sai tài khoản hoặc mật khẩu."},
      {429, "", "Bạn đã thử đăng nhập quá nhiều lần. Vui lòng đợi một phút rồi thử lại."},
      {200, R"({"ok":true})", "Máy chủ trả lỗi HTTP 200 khi đăng nhập."},
      {0, "",
       "Không kết nối được máy chủ gamehost:8080. Kiểm tra địa chỉ máy chủ và kết nối mạng."},
  };
  for (const row& r : rows) {
    if (r.status)
      http->answer("/api/login", r.status, r.body);
    else
      http->fail("/api/login");
    commands::callParams p;
    p.server = "gamehost";
    p.username = "an";
    p.password = secret::text("secret");
    // With remember set, a login that stored its settings too early would change the record
    // compared at the end.
    p.remember = true;
    commands::reply res = commands::login(l, p);
    EXPECT_TRUE(res.err());
    EXPECT_EQ(error(res), r.message);
  }
  // Now the status request fails, before the login exchange. A redirect is taken as a sign that
  // the address belongs to some other server, and the message gives its code.
  http->answer("/web/status", 302, "");
  commands::callParams p;
  p.server = "gamehost";
  p.username = "an";
  p.password = secret::text("secret");
  commands::reply res = commands::login(l, p);
  EXPECT_EQ(error(res), "Địa chỉ gamehost:8080 không phải máy chủ Quellmar (HTTP 302).");

  // Compares pointers: the very same session object must still be in place, not an equal copy.
  EXPECT_EQ(current(), sess);
  EXPECT_EQ(stored(), before);
  EXPECT_FALSE(std::filesystem::exists(settings::filePath()));
}

}  // namespace
