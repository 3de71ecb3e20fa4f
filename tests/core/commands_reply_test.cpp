/*
 * Checks how replyScript turns a commands::reply into the script that answers a page call, with
 * parseReply reading number and object back for comparison.
 */
#include "commands_reply.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "reply_script.h"

namespace {

using nlohmann::json;

TEST(Reply, EncodesResultsAndErrors) {
  struct replyCase {
    commands::reply r;
    json want;
  };
  // A reply can be made from members alone, from an error alone, or from both. The large number is
  // -(2^53 + 1), which would lose its last digit if it went through a double.
  const replyCase cases[] = {
      {commands::result{}, json::object()},
      {outcome::error::user("Lệnh không hợp lệ"), {{"error", "Lệnh không hợp lệ"}}},
      {outcome::error::other("disk full"), {{"error", "Lỗi: disk full"}}},
      // an error with members that go with it, whose message replaces a member "error"
      {{outcome::error::user("Phiên hết hạn."),
        commands::result{{"relogin", true}, {"error", std::string("old")}}},
       {{"relogin", true}, {"error", "Phiên hết hạn."}}},
      {commands::result{{"online", int64_t{-9007199254740993}}, {"name", std::string("Máy chủ 1")}},
       {{"online", -9007199254740993}, {"name", "Máy chủ 1"}}},
      {outcome::error::user("Trò chơi đã thoát.\nline 1\nline 2"),
       {{"error", "Trò chơi đã thoát.\nline 1\nline 2"}}},
  };
  for (const replyCase& c : cases) {
    std::string script = commands::replyScript(42, c.r);
    auto [n, reply] = parseReply(script);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(reply, c.want) << script;
    EXPECT_EQ(script.find('\n'), std::string::npos) << "a raw line break would end the script line";
  }
}

TEST(Reply, ServerTextsCannotBreakOutOfTheScript) {
  commands::reply r{
      commands::result{{"name", std::string("</script><b>&\xE2\x80\xA8\xE2\x80\xA9\xFF")}}};
  std::string script = commands::replyScript(1, r);
  // These would end the script element or a line in older JavaScript, or are not UTF-8, so the raw
  // bytes must be absent.
  for (const char* bad : {"<", ">", "&", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xFF"})
    EXPECT_EQ(script.find(bad), std::string::npos) << script;
  // The escapes decode to the original text, except that the invalid byte has become U+FFFD.
  EXPECT_EQ(parseReply(script).second["name"], "</script><b>&\xE2\x80\xA8\xE2\x80\xA9\xEF\xBF\xBD");
}

}  // namespace
