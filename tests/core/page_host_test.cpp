// What the page host decides whatever the browser: reloads after the page's process ends, and
// navigations of a browser that gives them no number.
#include "page_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "fake_browser.h"
#include "wait_for.h"

namespace {

TEST(PageHost, AnEndedPageProcessIsLoadedAgainThreeTimesThenOnlyReported) {
  fakeBrowser b;
  page::host h(b, [](const std::string&, std::string_view) { return commandReply{}; });
  ASSERT_FALSE(h.bind());
  h.show("<p>page</p>");
  ASSERT_TRUE(waitFor([&] { return b.navigations().size() == 1; }));
  for (int i = 0; i < page::host::kMaxReloads + 1; ++i) b.endPageProcess();
  ASSERT_TRUE(waitFor([&] { return b.warnings().size() == 4; }));
  EXPECT_TRUE(waitFor([&] { return b.navigations().size() == 4; }));
  auto w = b.warnings();
  const std::string reloaded =
      "Trang của launcher bị đóng đột ngột nên đã được mở lại. Nếu bạn đang đăng nhập, hãy đăng "
      "nhập lại.";
  EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 3),
            std::vector<std::string>(3, reloaded));
  EXPECT_EQ(w[3], "Trang của launcher bị đóng đột ngột nhiều lần. Hãy đóng rồi mở lại Quellmar.");
  EXPECT_EQ(b.navigations(), std::vector<std::string>(4, "document allowed"));
}

TEST(PageHost, BeforeAnyPageAnEndedProcessIsOnlyReported) {
  fakeBrowser b;
  page::host h(b, [](const std::string&, std::string_view) { return commandReply{}; });
  b.endPageProcess();
  ASSERT_TRUE(waitFor([&] { return b.warnings().size() == 1; }));
  EXPECT_TRUE(b.navigations().empty());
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
    return commandReply{};
  });
  ASSERT_FALSE(h.bind());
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
