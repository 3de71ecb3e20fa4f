/*
 * Feeds JSON texts to decodeParams and compares the filled callParams field by field, then tries
 * very deep and very long inputs, and finally checks how runCommand refuses method names. Each
 * table case decodes into a fresh callParams, so a field that the case does not expect to change
 * must still hold its default.
 */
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
  // Changes only the fields named by the lambda on a default callParams, so leftovers from bad
  // input show up as differences from the defaults.
  auto with = [](auto fill) {
    commands::callParams p;
    fill(p);
    return p;
  };
  const paramCase cases[] = {
      {R"({"SERVER":"a:1","UserName":"an","pAsSwOrD":"x","Remember":true,"what":"home"})",
       with([](callParams& p) {
         p.server = "a:1", p.username = "an", p.password = secret::text("x"), p.remember = true,
         p.what = "home";
       })},
      // null keeps, a wrong type keeps only its own field, unknown keys are ignored
      {R"({"server":null,"fullscreen":"true","quality":"high","display":7,"closeOnPlay":true,"x":1})",
       with([](callParams& p) { p.quality = "high", p.closeOnPlay = true; })},
      {R"({"what":["home"],"server":{"server":"nested"},"username":"an"})",
       with([](callParams& p) { p.username = "an"; })},
      // later duplicates win; a later null keeps the earlier value
      {R"({"server":"a","Server":"b","what":"x","WHAT":null})",
       with([](callParams& p) { p.server = "b", p.what = "x"; })},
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
       with([](callParams& p) { p.server = "a\xEF\xBF\xBD", p.remember = true; })},
  };
  for (const paramCase& c : cases) {
    commands::callParams p;
    commands::decodeParams(c.text, p);
    EXPECT_EQ(p.server, c.want.server) << c.text;
    EXPECT_EQ(p.username, c.want.username) << c.text;
    EXPECT_EQ(p.password.view(), c.want.password.view()) << c.text;
    EXPECT_EQ(p.remember, c.want.remember) << c.text;
    EXPECT_EQ(p.fullscreen, c.want.fullscreen) << c.text;
    EXPECT_EQ(p.quality, c.want.quality) << c.text;
    EXPECT_EQ(p.display, c.want.display) << c.text;
    EXPECT_EQ(p.closeOnPlay, c.want.closeOnPlay) << c.text;
    EXPECT_EQ(p.what, c.want.what) << c.text;
  }
}

TEST(CommandParams, DeepNestingAndHugeTextsDoNotCrash) {
  commands::callParams p;
  // A decoder that called itself once per bracket could run out of stack at this depth.
  commands::decodeParams(std::string(300'000, '[') + std::string(300'000, ']'), p);
  std::string deepMember =
      "{\"x\":" + std::string(300'000, '[') + std::string(300'000, ']') + ",\"what\":\"home\"}";
  // The deep value sits under an unknown key, so it has to be skipped in full before "what" can be
  // read after it.
  decodeParams(deepMember, p);
  EXPECT_EQ(p.what, "home");
  decodeParams("{\"server\":\"" + std::string(4'000'000, 'a') + "\"}", p);
  EXPECT_EQ(p.server.size(), 4'000'000u);
}

TEST(CommandDispatch, UnknownMethodsAreRefused) {
  commands::launcher l;
  // Changed case, a trailing space and the empty name are refused like wholly unknown names, all
  // with the same user error.
  for (const char* method : {"Init", "", "INIT", "init ", "__proto__", "toString"}) {
    commands::reply r = commands::runCommand(l, method, "{}");
    EXPECT_TRUE(r.err()) << method;
    ASSERT_TRUE(r.err()) << method;
    EXPECT_TRUE(r.err()->isUser());
    EXPECT_EQ(r.err()->text(), "Lệnh không hợp lệ");
  }
}

}  // namespace
