// What the page host decides whatever the browser: reloads after the page's process ends, and
// navigations of a browser that gives them no number.
#include "page_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "fake_browser.h"
#include "wait_for.h"

namespace {

const std::string kReloaded =
    "Trang của launcher bị đóng đột ngột nên đã được mở lại. Nếu bạn đang đăng nhập, hãy đăng "
    "nhập lại.";
const std::string kGone =
    "Trang của launcher bị đóng đột ngột nhiều lần nên Quellmar sẽ đóng lại. Hãy mở lại Quellmar.";
const std::string kFailed =
    "Không hiển thị được trang của launcher nên Quellmar sẽ đóng lại. Hãy mở lại Quellmar; nếu vẫn "
    "không được, hãy cài đặt lại Quellmar.";

commands::reply noReply(const std::string&, std::string_view) {
  return commands::reply(commands::result{});
}

// Runs the host's loop on a thread of its own; the loop's result once it has ended.
struct running {
  explicit running(page::host& h) : loop([&] { ok = h.run(); }) {}
  bool ended() {
    if (loop.joinable()) loop.join();
    return true;
  }
  ~running() { ended(); }
  std::atomic<bool> ok{true};
  std::thread loop;
};

TEST(PageHost, AnEndedPageProcessIsLoadedAgainThreeTimesThenTheLauncherGivesUp) {
  fakeBrowser b;
  page::host h(b, noReply);
  ASSERT_TRUE(h.bind());
  ASSERT_TRUE(h.show("<p>page</p>"));
  running loop(h);
  ASSERT_TRUE(waitFor([&] { return b.navigations().size() == 1; }));
  for (int i = 0; i < page::host::kMaxReloads + 2; ++i) b.endPageProcess();
  ASSERT_TRUE(loop.ended());
  EXPECT_FALSE(loop.ok);
  EXPECT_EQ(b.warnings(), std::vector<std::string>(page::host::kMaxReloads, kReloaded));
  EXPECT_EQ(b.failures(), std::vector<std::string>{kGone});  // once, however often it ends
  EXPECT_TRUE(waitFor([&] { return b.navigations().size() == 4; }));
  EXPECT_EQ(b.navigations(), std::vector<std::string>(4, "document allowed"));
}

TEST(PageHost, BeforeAnyPageAnEndedProcessIsOnlyReported) {
  fakeBrowser b;
  page::host h(b, noReply);
  b.endPageProcess();
  ASSERT_TRUE(waitFor([&] { return b.warnings().size() == 1; }));
  EXPECT_TRUE(b.navigations().empty());
  EXPECT_TRUE(b.failures().empty());
}

// A page that cannot be shown or kept is said, and the loop ends with the launcher's failure.
TEST(PageHost, APageThatCannotBeShownEndsTheLauncherWithItsMessage) {
  for (const char* how : {"load refused", "reload refused", "browser lost"}) {
    SCOPED_TRACE(how);
    fakeBrowser b;
    page::host h(b, noReply);
    ASSERT_TRUE(h.bind());
    std::string what = how;
    if (what == "load refused") {
      b.refuseLoads();
      ASSERT_FALSE(h.show("<p>page</p>"));
      b.post([&] { h.fail(); });
    } else {
      ASSERT_TRUE(h.show("<p>page</p>"));
      ASSERT_TRUE(waitFor([&] { return b.navigations().size() == 1; }));
      if (what == "reload refused") {
        b.refuseLoads();
        b.endPageProcess();
      } else {
        b.loseBrowser();
      }
    }
    running loop(h);
    ASSERT_TRUE(loop.ended());
    EXPECT_FALSE(loop.ok);
    EXPECT_EQ(b.failures(), std::vector<std::string>{kFailed});
  }
}

TEST(PageHost, ARefusedStartScriptIsTheBindingsError) {
  fakeBrowser b;
  page::host h(b, noReply);
  b.refuseStartScripts();
  EXPECT_FALSE(h.bind());
}

// The page numbers its calls from 1 in every document: a reply still on its way when the page is
// shown again must not answer the new document's call of the same number.
TEST(PageHost, AReplyReachesOnlyTheDocumentThatMadeTheCall) {
  fakeBrowser b;
  std::atomic<bool> release{false};
  std::atomic<int> logins{0};
  page::host h(b, [&](const std::string&, std::string_view) {
    int which = ++logins;
    if (which == 1)
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return commands::reply(commands::result{{"login", int64_t{which}}});
  });
  ASSERT_TRUE(h.bind());
  b.script({{pageStep::post, R"(["qlmCall",1,"login","{}"])"}});
  ASSERT_TRUE(h.show("<p>page</p>"));
  ASSERT_TRUE(waitFor([&] { return logins == 1; }));
  b.endPageProcess();  // the page crashes while its login is slow
  ASSERT_TRUE(b.waitForScripts(1));
  release = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // room for the stale reply
  EXPECT_EQ(b.scripts(), std::vector<std::string>{R"(window.__qlm(1,{"login":2}))"});
  b.post([&] { h.quit(); });
  running loop(h);
}

// A browser without navigation numbers: the host numbers them, and a completion counts for the
// one it let through last. The test plays its events.
class unnumberedBrowser : public fakeBrowser {
 public:
  bool loadHtml(const std::string&) override { return true; }
  void attach(page::browserEvents* e) override {
    events = e;
    fakeBrowser::attach(e);
  }
  page::browserEvents* events = nullptr;
};

TEST(PageHost, UnnumberedNavigationsPassOnlyForTheHostsOwnDocument) {
  std::vector<std::string> got;
  std::mutex mu;
  unnumberedBrowser b;
  page::host h(b, [&](const std::string& m, std::string_view) {
    std::lock_guard lock(mu);
    got.push_back(m);
    return commands::reply(commands::result{});
  });
  ASSERT_TRUE(h.bind());
  page::browserEvents& e = *b.events;
  const std::string call = R"(["qlmCall",1,"a","{}"])";
  std::atomic<bool> done{false};
  b.post([&] {
    EXPECT_FALSE(e.navigationStarting(std::nullopt));    // nothing shown yet
    e.navigationCompleted(std::nullopt, true, "x:doc");  // of nothing let through: ignored
    e.messageReceived("x:doc", secret::text(std::string_view(call)));
    h.show("<p>page</p>");
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done.load(); }));
  done = false;
  b.post([&] {
    EXPECT_TRUE(e.navigationStarting(std::nullopt));
    e.messageReceived("x:doc", secret::text(std::string_view(call)));  // while loading: held
    EXPECT_FALSE(e.navigationStarting(std::nullopt));                  // the page's own navigation
    e.navigationCompleted(std::nullopt, true, "x:doc");
    e.navigationCompleted(std::nullopt, true, "x:other");  // nothing let through since
    e.messageReceived("x:doc", secret::text(std::string_view(R"(["qlmCall",2,"b","{}"])")));
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done.load(); }));
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(mu);
    return got.size() == 2;
  }));
  std::lock_guard lock(mu);
  std::sort(got.begin(), got.end());  // each call runs on a task of its own
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
