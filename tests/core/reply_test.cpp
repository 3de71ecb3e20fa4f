/*
 * Turns command replies into script text with replyScript and reads them back with parseReply, so
 * the tests compare the JSON the page would receive and not its exact spelling. The raw script is
 * searched only for characters that must not appear in it.
 */
#include "reply.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "reply_script.h"

namespace {

using nlohmann::json;

TEST(Reply, EncodesResultsAndErrors) {
  struct replyCase {
    commandReply r;
    json want;
  };
  // No result, an empty result and no error all become {}. The number -9007199254740993 is one
  // beyond 2^53 in size, so a detour through double would change its last digit.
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

TEST(Reply, ServerTextsCannotBreakOutOfTheScript) {
  commandReply r{result{{"name", std::string("</script><b>&\xE2\x80\xA8\xE2\x80\xA9\xFF")}},
                 std::nullopt};
  std::string script = replyScript(1, r);
  for (const char* bad : {"<", ">", "&", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xFF"})
    EXPECT_EQ(script.find(bad), std::string::npos) << script;
  // The escaped characters come back unchanged; only the byte FF, which is not valid UTF-8, turns
  // into the replacement character EF BF BD.
  EXPECT_EQ(parseReply(script).second["name"], "</script><b>&\xE2\x80\xA8\xE2\x80\xA9\xEF\xBF\xBD");
}

}  // namespace
