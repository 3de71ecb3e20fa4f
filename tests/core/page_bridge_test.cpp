/*
 * Checks that page::bridge answers each call once and that a blocked command doesn't hold up
 * others. The handler blocks, throws or echoes its input depending on the method name, and replies
 * arrive as scripts in the fake browser, where parseReply yields the call number and the JSON. The
 * expected script count grows through the test, so the order of the steps matters.
 */
#include "page_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <set>

#include "fake_browser.h"
#include "reply_script.h"

namespace {

using nlohmann::json;

TEST(BridgeConcurrency, SlowCallDoesNotDelayFastOneAndEachCallIsAnsweredOnce) {
  fakePage page;
  fakeBrowser& w = page.browser;
  std::atomic<bool> release{false};
  page::bridge b(page.host,
                 [&](const std::string& method, std::string_view params) -> commands::reply {
                   if (method == "slow")
                     while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                   if (method == "throws") throw std::runtime_error("boom");
                   return commands::result{{"method", method}, {"params", std::string(params)}};
                 });

  b.call(1, "slow", secret::text("{}"), 0);
  b.call(2, "fast", secret::text(R"({"a":1})"), 0);
  // Call 1 spins until release is set, so the first script can only answer call 2.
  ASSERT_TRUE(w.waitForScripts(1));
  auto [first, firstReply] = parseReply(w.scripts()[0]);
  EXPECT_EQ(first, 2) << "the fast call must not wait for the slow one";
  EXPECT_EQ(firstReply["params"], R"({"a":1})");

  // Calls 3 to 202 start while call 1 is still blocked; with calls 1 and 2 that makes 202 replies.
  for (int i = 3; i < 203; ++i) b.call(i, "fast", secret::text("{}"), 0);
  release = true;
  if (!w.waitForScripts(202)) {
    std::set<int64_t> seen;
    for (const std::string& s : w.scripts()) seen.insert(parseReply(s).first);
    std::string missing;
    for (int i = 1; i < 203; ++i)
      if (!seen.count(i)) missing += std::to_string(i) + " ";
    FAIL() << "unanswered: " << missing;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // nothing answered twice after

  // A multiset keeps repeats, so a second answer to a call shows up in the size and in its count.
  std::multiset<int64_t> numbers;
  for (const std::string& s : w.scripts()) numbers.insert(parseReply(s).first);
  ASSERT_EQ(numbers.size(), 202u);
  for (int i = 1; i < 203; ++i) EXPECT_EQ(numbers.count(i), 1u) << i;

  // A command that throws is answered too, with its message after "Lỗi: ".
  b.call(203, "throws", secret::text("{}"), 0);
  ASSERT_TRUE(w.waitForScripts(203));
  // Index 202 is the 203rd script, the newest, as all earlier calls are already answered.
  EXPECT_EQ(parseReply(w.scripts()[202]),
            std::make_pair(int64_t{203}, json({{"error", "Lỗi: throws: boom"}})));
}

}  // namespace
