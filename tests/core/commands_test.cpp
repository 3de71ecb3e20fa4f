#include "commands.h"

#include <gtest/gtest.h>

#include <string>

using namespace commands;

namespace {

TEST(CommandParams, DecodedByTheReaderRules) {
  struct paramCase {
    std::string text;
    callParams want;
  };
  auto with = [](auto fill) {
    commands::callParams p;
    fill(p);
    return p;
  };
  const paramCase cases[] = {
      {R"({"SERVER":"a:1","UserName":"an","pAsSwOrD":"x","Remember":true,"what":"home"})",
       with([](callParams& p) {
         p.Server = "a:1", p.Username = "an", p.Password = secret::text("x"), p.Remember = true,
         p.What = "home";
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
    commands::callParams p;
    commands::decodeParams(c.text, p);
    EXPECT_EQ(p.Server, c.want.Server) << c.text;
    EXPECT_EQ(p.Username, c.want.Username) << c.text;
    EXPECT_EQ(p.Password.view(), c.want.Password.view()) << c.text;
    EXPECT_EQ(p.Remember, c.want.Remember) << c.text;
    EXPECT_EQ(p.Fullscreen, c.want.Fullscreen) << c.text;
    EXPECT_EQ(p.Quality, c.want.Quality) << c.text;
    EXPECT_EQ(p.Display, c.want.Display) << c.text;
    EXPECT_EQ(p.CloseOnPlay, c.want.CloseOnPlay) << c.text;
    EXPECT_EQ(p.What, c.want.What) << c.text;
  }
}

TEST(CommandParams, DeepNestingAndHugeTextsDoNotCrash) {
  commands::callParams p;
  commands::decodeParams(std::string(300'000, '[') + std::string(300'000, ']'), p);
  std::string deepMember =
      "{\"x\":" + std::string(300'000, '[') + std::string(300'000, ']') + ",\"what\":\"home\"}";
  decodeParams(deepMember, p);
  EXPECT_EQ(p.What, "home");
  decodeParams("{\"server\":\"" + std::string(4'000'000, 'a') + "\"}", p);
  EXPECT_EQ(p.Server.size(), 4'000'000u);
}

TEST(CommandDispatch, UnknownMethodsAreRefused) {
  commands::launcher l;
  for (const char* method : {"Init", "", "INIT", "init ", "__proto__", "toString"}) {
    commandReply r = commands::runCommand(l, method, "{}");
    EXPECT_FALSE(r.res) << method;
    ASSERT_TRUE(r.err) << method;
    EXPECT_TRUE(r.err->isUser());
    EXPECT_EQ(r.err->text(), "Lệnh không hợp lệ");
  }
}

}  // namespace
