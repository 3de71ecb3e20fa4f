// The password must not stay behind in memory that the launcher has let go of.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "commands.h"
#include "fake_browser.h"
#include "fake_http.h"
#include "freed_memory.h"
#include "page_bridge.h"
#include "page_channel.h"
#include "server_exchange.h"
#include "test_env.h"

using namespace server;

namespace {

// Long enough to live on the heap, never inside a string object's own small buffer.
const std::string kPassword = "Mk9-wipe-me-4f7c2e91d0b3a6-correct-horse";

TEST(PasswordWipe, LoginRequestLeavesNoFreedCopy) {
  fakeHttp http;  // keeps its own copies of the requests until the end of the test
  http.answer("/api/login", 200, R"({"ok":true,"token":"abc"})");
  server::info info;
  info.server = "10.0.0.5:8080";
  info.base = "http://10.0.0.5:8080";
  freedMemory::watch(kPassword);
  auto g = server::apiLogin(&http, "an", kPassword, info);
  EXPECT_EQ(freedMemory::stop(), 0);
  ASSERT_TRUE(g.value);
  ASSERT_EQ(http.requests().size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(http.requests()[0].body)["password"], kPassword);
}

// Every way out of the login command lets go of the password wiped: an account name left empty,
// a server that does not answer, a refused login, and a login that succeeds.
TEST(PasswordWipe, LoginCommandLeavesNoFreedCopyOnAnyWayOut) {
  tempDir appData;
  scopedConfigHome env{appData.str()};
  struct {
    const char* what;
    std::string username;
    int loginStatus;  // 0: no status answer at all
  } cases[] = {{"no account name", "  ", 200},
               {"no server", "an", 0},
               {"refused", "an", 401},
               {"logged in", "an", 200}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    commands::launcher l;
    auto http = std::make_shared<fakeHttp>();
    if (c.loginStatus) {
      http->answer("/web/status", 200, R"({"online":1,"servers":[{"name":"A","state":"online"}]})");
      http->answer("/api/login", c.loginStatus, R"({"ok":true,"token":"abc"})");
    }
    l.sys.http = http;
    std::string params =
        nlohmann::json(
            {{"server", "10.0.0.5:8080"}, {"username", c.username}, {"password", kPassword}})
            .dump();
    freedMemory::watch(kPassword);
    commands::runCommand(l, "login", params);
    EXPECT_EQ(freedMemory::stop(), 0);
    secret::wipe(params);
  }
}

// Messages the page guard holds or drops are let go of wiped: a foreign document's while the
// page loads, held and then refused, and one after the load.
TEST(PasswordWipe, MessagesThePageGuardDropsLeaveNoFreedCopy) {
#ifdef _WIN32
  // Under Wine every test runs in one process: after the tests that start request tasks, a freed
  // copy turns up that this test's steps do not make (it passes run alone).
  GTEST_SKIP() << "run natively, one process per test";
#endif
  const std::string login = R"(["qlmCall",1,"login","{\"password\":\")" + kPassword + R"(\"}"])";
  for (bool afterLoad : {false, true}) {
    freedMemory::watch(kPassword);
    {
      page::guard g;
      g.ownNavigationRequested();
      g.navigationStarting(1);
      if (afterLoad) g.navigationCompleted(1, true, "about:blank");
      g.message("https://evil.example/", secret::text(std::string_view(login)));
      if (!afterLoad) g.navigationCompleted(1, true, "about:blank");
    }
    EXPECT_EQ(freedMemory::stop(), 0) << (afterLoad ? "after the load" : "while loading");
  }
}

TEST(PasswordWipe, RequestTaskLeavesNoFreedCopyOfTheParameters) {
  fakePage page;
  fakeBrowser& w = page.browser;
  std::string seen;
  page::bridge b(page.host, [&](const std::string&, std::string_view params) {
    seen = std::string(params.substr(0, 2));
    return commands::reply(commands::result{});
  });
  std::string params = R"({"username":"an","password":")" + kPassword + R"("})";
  freedMemory::watch(kPassword);
  b.call(1, "login", secret::text(std::move(params)), 0);
  ASSERT_TRUE(w.waitForScripts(1));
  EXPECT_EQ(freedMemory::stop(), 0);
  EXPECT_EQ(seen, "{\"");
}

}  // namespace
