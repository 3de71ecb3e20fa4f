/*
 * Drives the status and login commands against scripted HTTP answers, a clock the tests can move
 * and a temporary configuration home. A successful login is followed from its JSON parameters
 * through the recorded requests to the reply, the session and the settings in memory and on disk.
 * Failing commands must leave the earlier session and settings as they were. The fixture scripts
 * both exchanges to succeed, so a test replaces just the answer it wants to differ.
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

const char* const kStatusBody =
    R"({"online":5,"gamePort":7000,"assetsPath":"/a/","servers":[{"name":"Máy 1","state":"online"}]})";

class GameCommands : public ::testing::Test {
 protected:
  // Members are built in declaration order and destroyed in reverse, so the directory exists
  // before env takes its path and is removed only after env is gone.
  tempDir appData;
  scopedConfigHome env{appData.str()};
  launcher l;
  std::shared_ptr<fakeHttp> http = std::make_shared<fakeHttp>();
  // Starts away from the clock's epoch, so a session time left at zero cannot match it by
  // accident.
  std::chrono::steady_clock::time_point clock{std::chrono::hours(100)};

  GameCommands() {
    l.sys.http = http;
    // Reads the member on each call, so a test moves time for the launcher by changing clock.
    l.sys.now = [this] { return clock; };
    http->answer("/web/status", 200, kStatusBody);
    // The name differs from the typed "An", which lets a test tell the server's spelling from the
    // user's.
    http->answer("/api/login", 200, R"({"ok":true,"token":"tok","username":"An_Server"})");
  }

  std::string error(const commandReply& r) { return r.err ? r.err->text() : "<none>"; }
  sessionRef current() { return l.sess.get(); }
  config stored() { return l.settings.read(); }
  // Stores an earlier login and settings, so tests can see what a failed login leaves alone.
  void earlierLogin() {
    auto s = std::make_shared<session>();
    s->username = "old";
    s->token = "old-token";
    l.sess.set(s);
    settings::config c;
    c.Server = "old:1";
    c.Remember = true;
    c.Username = "old";
    // Changes the settings in memory only: the failed login test calls this helper and still
    // expects no file at configPath().
    l.settings.reset(c);
  }
};

TEST_F(GameCommands, StatusAnswersWithTheServersFigures) {
  commandReply r = commands::runCommand(l, "status", R"({"server":"http://127.0.0.1:9000/news"})");
  ASSERT_FALSE(r.err) << error(r);
  // The values are held in a variant, which compares the held type as well as the value, so the
  // count has to be an int64_t.
  const result want = {{"server", std::string("127.0.0.1:9000")},
                       {"online", int64_t(5)},
                       {"state", std::string("online")},
                       {"name", std::string("Máy 1")}};
  EXPECT_EQ(*r.res, want);
  // The scheme and the /news path of the input are dropped, and the status path is put on the bare
  // host and port.
  EXPECT_EQ(http->requests().at(0).url, "http://127.0.0.1:9000/web/status");
}

TEST_F(GameCommands, StatusFailuresChangeNothing) {
  earlierLogin();
  settings::config before = stored();
  sessionRef sess = current();
  commandReply r = commands::runCommand(l, "status", R"({"server":""})");
  EXPECT_FALSE(r.res);
  EXPECT_EQ(error(r), "Hãy nhập địa chỉ máy chủ, ví dụ 127.0.0.1:8080");
  http->fail("/web/status");
  // No port is given, and the expected message shows that 8080 is filled in.
  r = commands::runCommand(l, "status", R"({"server":"gamehost"})");
  EXPECT_EQ(error(r),
            "Không kết nối được máy chủ gamehost:8080. Kiểm tra địa chỉ máy chủ và kết nối mạng.");
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(current(), sess);
}

TEST_F(GameCommands, LoginChecksInOrderBeforeAnyExchange) {
  struct row {
    const char* params;
    const char* message;
  };
  // Rows with several faults fix the order of the checks: name, then password, then server. The
  // first row fails all three and reports only the name, whose escaped ideographic space is
  // trimmed like the others. A missing password counts as an empty one.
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
    commandReply res = commands::runCommand(l, "login", r.params);
    EXPECT_FALSE(res.res) << r.params;
    EXPECT_EQ(error(res), r.message) << r.params;
  }
  // The fixture's HTTP answers would succeed, so an empty request list shows that the checks
  // stopped each row before any traffic.
  EXPECT_TRUE(http->requests().empty());
  EXPECT_FALSE(current());
  EXPECT_FALSE(std::filesystem::exists(settings::configPath()));
}

TEST_F(GameCommands, LoginStoresSessionAndSettings) {
  // Moves the clock after the fixture is built, so the session time below must have been taken
  // during the login.
  clock += std::chrono::seconds(42);
  commandReply r = commands::runCommand(
      l, "login",
      R"({"server":"http://10.0.0.5:8080/news","username":"  An  ","password":"   ","remember":true})");
  ASSERT_FALSE(r.err) << error(r);
  const result want = {{"username", std::string("An_Server")},
                       {"server", std::string("10.0.0.5:8080")},
                       {"online", int64_t(5)},
                       {"state", std::string("online")},
                       {"name", std::string("Máy 1")}};
  EXPECT_EQ(*r.res, want);

  auto reqs = http->requests();
  // The status exchange comes first and the login second, so the login request is at index 1.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].url, "http://10.0.0.5:8080/api/login");
  // The name goes trimmed, the password of spaces as typed.
  EXPECT_NE(reqs[1].body.find(R"("username":"An")"), std::string::npos) << reqs[1].body;
  EXPECT_NE(reqs[1].body.find(R"("password":"   ")"), std::string::npos) << reqs[1].body;

  sessionRef s = current();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->username, "An_Server");
  EXPECT_EQ(s->token, "tok");
  EXPECT_EQ(s->at, clock);
  EXPECT_EQ(s->info.Server, "10.0.0.5:8080");
  EXPECT_EQ(s->info.GamePort, 7000);
  EXPECT_EQ(s->info.AssetsPath, "/a/");

  settings::config c = stored();
  EXPECT_EQ(c.Server, "10.0.0.5:8080");
  EXPECT_TRUE(c.Remember);
  EXPECT_EQ(c.Username, "An_Server");
  EXPECT_EQ(settings::loadConfig(), c);  // saved as well
  // The password reaches no file.
  EXPECT_EQ(readAll(settings::configPath()).find("   \""), std::string::npos);
}

TEST_F(GameCommands, LoginWithoutRememberForgetsTheStoredName) {
  earlierLogin();
  // Without a username in the answer, the typed name is used in lower case. Turning "ĐỨC" into
  // "đức" needs case mapping beyond ASCII.
  http->answer("/api/login", 200, R"({"ok":true,"token":"tok"})");
  commandReply r =
      commands::runCommand(l, "login", R"({"server":"gamehost","username":"ĐỨC","password":"pw"})");
  ASSERT_FALSE(r.err) << error(r);
  EXPECT_EQ(std::get<std::string>(r.res->at("username")), "đức");
  settings::config c = stored();
  EXPECT_FALSE(c.Remember);
  // Only the stored name is cleared; the server is still saved and the session keeps the name.
  EXPECT_EQ(c.Username, "");
  EXPECT_EQ(c.Server, "gamehost:8080");
  EXPECT_EQ(settings::loadConfig(), c);
  EXPECT_EQ(current()->username, "đức");
}

TEST_F(GameCommands, FailedLoginKeepsTheEarlierSessionAndSettings) {
  earlierLogin();
  settings::config before = stored();
  sessionRef sess = current();
  struct row {
    int status;  // 0: the login exchange fails
    const char* body;
    const char* message;
  };
  // The server's own error text gains a full stop, and 429 has its own message even with an empty
  // body. A 200 with ok but no token is still a failure.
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
    p.Server = "gamehost";
    p.Username = "an";
    p.Password = secret::text("secret");
    p.Remember = true;
    commandReply res = commands::login(l, p);
    EXPECT_FALSE(res.res);
    EXPECT_EQ(error(res), r.message);
  }
  // The login exchange is still scripted to fail from the last row, so getting the status message
  // shows that a bad status answer ends the login first.
  http->answer("/web/status", 302, "");
  commands::callParams p;
  p.Server = "gamehost";
  p.Username = "an";
  p.Password = secret::text("secret");
  commandReply res = commands::login(l, p);
  EXPECT_EQ(error(res), "Địa chỉ gamehost:8080 không phải máy chủ Quellmar (HTTP 302).");

  // Compares the session handles, so even an equal copy put in place of the earlier session would
  // fail.
  EXPECT_EQ(current(), sess);
  EXPECT_EQ(stored(), before);
  EXPECT_FALSE(std::filesystem::exists(settings::configPath()));
}

}  // namespace
