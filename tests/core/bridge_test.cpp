/*
 * Exercises the path of a page call: JSON text is decoded into callParams, a method name picks a
 * command, and the response goes back to the page as a script calling window.__qlm with the call's
 * number. Encoded replies are read back through parseReply, so the cases compare JSON values and
 * not spelling. The last test runs a whole bridge on a fake page with a handler of its own, to
 * check that calls overlap and that a reply stays tied to its number whatever the order of
 * finishing.
 */
#include "bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <set>

#include "commands.h"
#include "fake_browser.h"

using namespace commands;

namespace {

using nlohmann::json;

// Splits "window.__qlm(<n>,<object>)" into its number and object.
std::pair<int64_t, json> parseReply(const std::string& script) {
  const std::string head = "window.__qlm(";
  EXPECT_EQ(script.rfind(head, 0), 0u) << script;
  EXPECT_EQ(script.back(), ')') << script;
  // The number holds no comma, so the first one ends it, whatever commas the object has. For
  // "window.__qlm(42,{})" the head is 13 characters and the comma is at 15, which gives "42" and
  // then the two characters "{}" without the closing parenthesis.
  size_t comma = script.find(',');
  int64_t n = std::stoll(script.substr(head.size(), comma - head.size()));
  return {n, json::parse(script.substr(comma + 1, script.size() - comma - 2))};
}

TEST(BridgeParams, DecodedByTheReaderRules) {
  struct paramCase {
    std::string text;
    callParams want;
  };
  // Starts from a default callParams, so a case names only the fields it expects to change and the
  // others are checked against their defaults.
  auto with = [](auto fill) {
    commands::callParams p;
    fill(p);
    return p;
  };
  // Keys match whatever their letter case, so "pAsSwOrD" fills Password. The values keep theirs.
  const paramCase cases[] = {
      {R"({"SERVER":"a:1","UserName":"an","pAsSwOrD":"x","Remember":true,"what":"home"})",
       with([](callParams& p) {
         p.Server = "a:1", p.Username = "an", p.Password = "x", p.Remember = true, p.What = "home";
       })},
      // null keeps, a wrong type keeps only its own field, unknown keys are ignored
      {R"({"server":null,"fullscreen":"true","quality":"high","display":7,"closeOnPlay":true,"x":1})",
       with([](callParams& p) { p.Quality = "high", p.CloseOnPlay = true; })},
      {R"({"what":["home"],"server":{"server":"nested"},"username":"an"})",
       with([](callParams& p) { p.Username = "an"; })},
      // later duplicates win; a later null keeps the earlier value
      {R"({"server":"a","Server":"b","what":"x","WHAT":null})",
       with([](callParams& p) { p.Server = "b", p.What = "x"; })},
      // not well-formed, or not an object: nothing at all
      {R"({"server":"a","remember":true,})", {}},
      {R"({"server":"a"} x)", {}},
      {"", {}},
      {"not json", {}},
      {R"(["server","a"])", {}},
      {R"("server")", {}},
      {"null", {}},
      // bytes that are not UTF-8 do not cost the rest of the input
      {"{\"server\":\"a\xFF\",\"remember\":true}",
       with([](callParams& p) { p.Server = "a\xEF\xBF\xBD", p.Remember = true; })},
  };
  for (const paramCase& c : cases) {
    // A fresh record for each case: decodeParams fills the one it is given, and a null or broken
    // input leaves the fields as they were, so a shared record would carry values over.
    commands::callParams p;
    commands::decodeParams(c.text, p);
    // Compared field by field so that a failure names the field and the input. A field added to
    // callParams needs its own line here.
    EXPECT_EQ(p.Server, c.want.Server) << c.text;
    EXPECT_EQ(p.Username, c.want.Username) << c.text;
    EXPECT_EQ(p.Password, c.want.Password) << c.text;
    EXPECT_EQ(p.Remember, c.want.Remember) << c.text;
    EXPECT_EQ(p.Fullscreen, c.want.Fullscreen) << c.text;
    EXPECT_EQ(p.Quality, c.want.Quality) << c.text;
    EXPECT_EQ(p.Display, c.want.Display) << c.text;
    EXPECT_EQ(p.CloseOnPlay, c.want.CloseOnPlay) << c.text;
    EXPECT_EQ(p.What, c.want.What) << c.text;
  }
}

// A decoder that recursed once per bracket would need 300,000 stack frames for these inputs. The
// first call has no expectation after it, as returning at all is what it tests.
TEST(BridgeParams, DeepNestingAndHugeTextsDoNotCrash) {
  commands::callParams p;
  commands::decodeParams(std::string(300'000, '[') + std::string(300'000, ']'), p);
  // The deep value sits under an unknown key and before "what", so it has to be skipped in full
  // for the later member to be read.
  std::string deepMember =
      "{\"x\":" + std::string(300'000, '[') + std::string(300'000, ']') + ",\"what\":\"home\"}";
  decodeParams(deepMember, p);
  EXPECT_EQ(p.What, "home");
  decodeParams("{\"server\":\"" + std::string(4'000'000, 'a') + "\"}", p);
  EXPECT_EQ(p.Server.size(), 4'000'000u);
}

TEST(BridgeReply, EncodesResultsAndErrors) {
  struct replyCase {
    response r;
    json want;
  };
  // -9007199254740993 is -(2^53 + 1), which a double cannot hold, so it would come back changed if
  // the encoder passed integers through floating point. User errors go out as they stand, other
  // errors get "Lỗi: " in front.
  const replyCase cases[] = {
      {{}, json::object()},
      {{result{}, std::nullopt}, json::object()},
      {{std::nullopt, userError("Lệnh không hợp lệ")}, {{"error", "Lệnh không hợp lệ"}}},
      {{std::nullopt, error::other("disk full")}, {{"error", "Lỗi: disk full"}}},
      // a result together with an error, whose message replaces a result member "error"
      {{result{{"relogin", true}, {"error", std::string("old")}}, userError("Phiên hết hạn.")},
       {{"relogin", true}, {"error", "Phiên hết hạn."}}},
      {{result{{"online", int64_t{-9007199254740993}}, {"name", std::string("Máy chủ 1")}},
        std::nullopt},
       {{"online", -9007199254740993}, {"name", "Máy chủ 1"}}},
      {{std::nullopt, userError("Trò chơi đã thoát.\nline 1\nline 2")},
       {{"error", "Trò chơi đã thoát.\nline 1\nline 2"}}},
  };
  for (const replyCase& c : cases) {
    std::string script = replyScript(42, c.r);
    auto [n, reply] = parseReply(script);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(reply, c.want) << script;
    EXPECT_EQ(script.find('\n'), std::string::npos) << "a raw line break would end the script line";
  }
}

// Angle brackets and the ampersand matter to an HTML parser, U+2028 and U+2029 end a line in older
// JavaScript, and 0xFF is not UTF-8. None may appear raw in the script.
TEST(BridgeReply, ServerTextsCannotBreakOutOfTheScript) {
  response r{result{{"name", std::string("</script><b>&\xE2\x80\xA8\xE2\x80\xA9\xFF")}},
             std::nullopt};
  std::string script = replyScript(1, r);
  for (const char* bad : {"<", ">", "&", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xFF"})
    EXPECT_EQ(script.find(bad), std::string::npos) << script;
  // Parsing gives the same text back, so the characters were escaped and not dropped. Only the
  // invalid byte is changed, to U+FFFD.
  EXPECT_EQ(parseReply(script).second["name"], "</script><b>&\xE2\x80\xA8\xE2\x80\xA9\xEF\xBF\xBD");
}

TEST(BridgeDispatch, UnknownMethodsAreRefused) {
  commands::launcher l;
  // Method names match exactly: a capital or a trailing space is enough to refuse. The last two
  // are names that a JavaScript object inherits.
  for (const char* method : {"Init", "", "INIT", "init ", "__proto__", "toString"}) {
    response r = commands::runCommand(l, method, "{}");
    EXPECT_FALSE(r.res) << method;
    // Stops the test here if there is no error, since the next lines dereference it.
    ASSERT_TRUE(r.err) << method;
    EXPECT_TRUE(r.err->isUser());
    EXPECT_EQ(r.err->text(), "Lệnh không hợp lệ");
  }
}

TEST(BridgeConcurrency, SlowCallDoesNotDelayFastOneAndEachCallIsAnsweredOnce) {
  fakePage page;
  fakeBrowser& w = page.browser;
  // Holds the "slow" handler until the test thread sets it. Atomic because the two run on
  // different threads, and declared before the bridge so that it outlives it.
  std::atomic<bool> release{false};
  bridge b(page.host, [&](const std::string& method, std::string_view params) -> response {
    if (method == "slow")
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (method == "throws") throw std::runtime_error("boom");
    return {result{{"method", method}, {"params", std::string(params)}}, std::nullopt};
  });

  // Has to return while its handler is still waiting, or the test would not get past this line.
  b.call(1, "slow", "{}");
  b.call(2, "fast", R"({"a":1})");
  ASSERT_TRUE(w.waitForScripts(1));
  auto [first, firstReply] = parseReply(w.scripts()[0]);
  EXPECT_EQ(first, 2) << "the fast call must not wait for the slow one";
  EXPECT_EQ(firstReply["params"], R"({"a":1})");

  // Numbers 3 to 202 are 200 more calls, queued while call 1 is still held. With calls 1 and 2
  // that makes 202 replies.
  for (int i = 3; i < 203; ++i) b.call(i, "fast", "{}");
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

  // A multiset keeps repeated numbers, so a double answer shows up in both the size and the count.
  // Replies may come in any order, hence no check by position.
  std::multiset<int64_t> numbers;
  for (const std::string& s : w.scripts()) numbers.insert(parseReply(s).first);
  ASSERT_EQ(numbers.size(), 202u);
  for (int i = 1; i < 203; ++i) EXPECT_EQ(numbers.count(i), 1u) << i;

  // A command that throws is answered too, with its message after "Lỗi: ".
  b.call(203, "throws", "{}");
  ASSERT_TRUE(w.waitForScripts(203));
  // The scripts accumulate, so index 202 is the 203rd reply. The method name is put before the
  // exception's text: "throws: boom".
  EXPECT_EQ(parseReply(w.scripts()[202]),
            std::make_pair(int64_t{203}, json({{"error", "Lỗi: throws: boom"}})));
}

}  // namespace
