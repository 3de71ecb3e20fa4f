#include "page_channel.h"

#include <gtest/gtest.h>

#include <limits>

using namespace page;

TEST(PageChannel, DecodesOnlyNameWholeNumberTextText) {
  struct {
    const char* json;
    std::optional<page::call> want;
  } cases[] = {
      {R"(["qlmCall",7,"init","{}"])", page::call{"qlmCall", 7, "init", "{}"}},
      {R"(["qlmCall",-3,"","x"])", page::call{"qlmCall", -3, "", "x"}},
      {R"(["qlmCall",5.0,"a","b"])", page::call{"qlmCall", 5, "a", "b"}},  // a script number
      {R"(["qlmCall",1e3,"a","b"])", page::call{"qlmCall", 1000, "a", "b"}},
      {R"(["qlmCall",9223372036854775807,"a","b"])",
       page::call{"qlmCall", std::numeric_limits<int64_t>::max(), "a", "b"}},
      {R"(["qlmCall",-9223372036854775808,"a","b"])",
       call{"qlmCall", std::numeric_limits<int64_t>::min(), "a", "b"}},
      {R"(["qlmCall",1,"Lỗi \"x\"\n","{\"a\":1}"])",
       call{"qlmCall", 1, "Lỗi \"x\"\n", "{\"a\":1}"}},
      // Not an integer, or out of range.
      {R"(["qlmCall",1.5,"a","b"])", std::nullopt},
      {R"(["qlmCall",9223372036854775808,"a","b"])", std::nullopt},
      {R"(["qlmCall",1e300,"a","b"])", std::nullopt},
      {R"(["qlmCall","7","a","b"])", std::nullopt},
      {R"(["qlmCall",true,"a","b"])", std::nullopt},
      {R"(["qlmCall",null,"a","b"])", std::nullopt},
      // Method or parameters not strings.
      {R"(["qlmCall",1,2,"b"])", std::nullopt},
      {R"(["qlmCall",1,"a",{}])", std::nullopt},
      {R"(["qlmCall",1,"a",null])", std::nullopt},
      // Two or four arguments.
      {R"(["qlmCall",1,"a"])", std::nullopt},
      {R"(["qlmCall",1,"a","b","c"])", std::nullopt},
      // Not our message shape at all.
      {R"([1,"a","b"])", std::nullopt},
      {R"({"0":"qlmCall","1":1,"2":"a","3":"b"})", std::nullopt},
      {R"("qlmCall")", std::nullopt},
      {R"(["qlmCall",1,"a","b")", std::nullopt},
      {"", std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(decodeCall(c.json), c.want) << c.json;
}

TEST(PageChannel, BindingScriptQuotesTheNameAndTakesTheBrowsersChannel) {
  std::string s = page::bindingScript("qlm\"Call", "var wv=window.x;");
  EXPECT_NE(s.find(R"(window["qlm\"Call"]=function)"), std::string::npos) << s;
  EXPECT_NE(s.find(R"(post(["qlm\"Call"].concat()"), std::string::npos) << s;
  EXPECT_EQ(s.find("(function(){var wv=window.x;if(!wv)return;"), 0u) << s;
}

namespace {
// The guard's answer as plain text, for comparison.
std::optional<std::string> message(guard& g, const std::string& source, std::string json) {
  auto m = g.message(source, secret::text(std::move(json)));
  return m ? std::optional<std::string>(m->str()) : std::nullopt;
}
std::vector<std::string> texts(const std::deque<secret::text>& ready) {
  std::vector<std::string> out;
  for (auto& m : ready) out.push_back(m.str());
  return out;
}

// The launcher's own sequence: the host loads its document, its navigation starts, the page's
// script sends before the load completes, the load completes with whatever source the browser
// reports.
guard loaded(const std::string& source, uint64_t id = 1) {
  guard g;
  g.ownNavigationRequested();
  EXPECT_TRUE(g.navigationStarting(id));
  EXPECT_TRUE(g.navigationCompleted(id, true, source).empty());
  return g;
}
}  // namespace

TEST(PageChannel, OnlyTheHostsOwnNavigationProceeds) {
  page::guard g;
  EXPECT_FALSE(g.navigationStarting(1));  // nothing asked for: a link, a drop, a script
  g.ownNavigationRequested();
  EXPECT_TRUE(g.navigationStarting(2));
  EXPECT_TRUE(g.navigationStarting(2));   // a redirect keeps its id
  EXPECT_FALSE(g.navigationStarting(3));  // one request lets one navigation through
  g.navigationCompleted(2, true, "about:blank");
  EXPECT_FALSE(g.navigationStarting(4));
  EXPECT_FALSE(g.navigationStarting(2));  // an old id is not a pass once its load is over
}

TEST(PageChannel, FailedOwnLoadLeavesNoPassForTheNextNavigation) {
  page::guard g;
  g.ownNavigationRequested();
  g.ownNavigationFailed();
  EXPECT_FALSE(g.navigationStarting(1));
  g.ownNavigationFailed();  // more failures than requests change nothing
  g.ownNavigationRequested();
  EXPECT_TRUE(g.navigationStarting(2));
}

TEST(PageChannel, MessagesCountOnlyFromTheRecordedSource) {
  // The source is whatever the browser reported, not a fixed address.
  for (const char* source : {"about:blank", "data:text/html,x", "https://quellmar.invalid/"}) {
    page::guard g = loaded(source);
    EXPECT_EQ(message(g, source, "m"), std::optional<std::string>("m")) << source;
    EXPECT_EQ(message(g, "https://evil.example/", "m"), std::nullopt) << source;
    EXPECT_EQ(message(g, "", "m"), std::nullopt) << source;
  }
  guard blank = loaded("about:blank");
  EXPECT_EQ(message(blank, "About:blank", "m"), std::nullopt);
}

TEST(PageChannel, MessagesBeforeTheLoadCompletesAreHeldThenFiltered) {
  page::guard g;
  g.ownNavigationRequested();
  ASSERT_TRUE(g.navigationStarting(9));
  EXPECT_EQ(message(g, "about:blank", "init"), std::nullopt);
  EXPECT_EQ(message(g, "https://evil.example/", "foreign"), std::nullopt);
  EXPECT_EQ(message(g, "about:blank", "status"), std::nullopt);
  EXPECT_TRUE(g.navigationCompleted(8, true, "about:blank").empty());  // not ours
  auto ready = g.navigationCompleted(9, true, "about:blank");
  EXPECT_EQ(texts(ready), (std::vector<std::string>{"init", "status"}));
  EXPECT_EQ(message(g, "about:blank", "later"), std::optional<std::string>("later"));
}

TEST(PageChannel, NothingCountsWhenTheLoadFailsOrBeforeAnyDocument) {
  page::guard none;
  EXPECT_EQ(message(none, "about:blank", "m"), std::nullopt);
  EXPECT_EQ(message(none, "", "m"), std::nullopt);

  page::guard g;
  g.ownNavigationRequested();
  g.navigationStarting(1);
  message(g, "about:blank", "held");
  EXPECT_TRUE(g.navigationCompleted(1, false, "about:blank").empty());
  EXPECT_EQ(message(g, "about:blank", "m"), std::nullopt);
}

TEST(PageChannel, ANewDocumentForgetsTheOldSource) {
  page::guard g = loaded("about:blank");
  g.ownNavigationRequested();
  EXPECT_EQ(message(g, "about:blank", "old page"), std::nullopt);  // not yet started: dropped
  g.navigationStarting(2);
  g.navigationCompleted(2, true, "data:text/html,new");
  EXPECT_EQ(message(g, "about:blank", "m"), std::nullopt);
  EXPECT_EQ(message(g, "data:text/html,new", "m"), std::optional<std::string>("m"));
}

TEST(PageChannel, HeldMessagesAreBounded) {
  page::guard g;
  g.ownNavigationRequested();
  g.navigationStarting(1);
  for (std::size_t i = 0; i < guard::kMaxHeld + 50; ++i) message(g, "s", std::to_string(i));
  auto ready = g.navigationCompleted(1, true, "s");
  ASSERT_EQ(ready.size(), guard::kMaxHeld);
  EXPECT_EQ(ready.front(), "0");
}
