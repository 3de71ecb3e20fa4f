/*
 * Checks the argument list built for the player from a session, a full-screen flag, a quality and
 * a window size. The first test pins the whole windowed list, and the other two look at fixed
 * positions in it, so an argument added, dropped or moved means renumbering them. The token goes
 * into the list in two forms: percent-escaped inside the asset URLs and unchanged in -Ptoken.
 */
#include "launch_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_session.h"

using namespace launch;

namespace {

TEST(RuffleArgs, WindowedListInOrder) {
  auto args = launch::ruffleArgs(testSession(), false, "high", {1400, 800, false});
  // The session's token "ab/c d" becomes "ab%2Fc%20d" here: an unescaped slash would split it into
  // two path segments.
  const std::string P = "http://game.example:8080/assets/k/ab%2Fc%20d/";
  const std::vector<std::string> want = {"--tcp-connections",
                                         "allow",
                                         "--load-behavior",
                                         "streaming",
                                         "--quality",
                                         "high",
                                         "--no-gui",
                                         "--width",
                                         "1400",
                                         "--height",
                                         "800",
                                         "--scale",
                                         "show-all",
                                         "--force-scale",
                                         "--letterbox",
                                         "on",
                                         "-Pserverip=game.example",
                                         "-Pserverport=7210",
                                         "-Ppolicyfileport=8843",
                                         "-Pgamepath=" + P,
                                         "-Prespath=" + P + "Resource/",
                                         "-Pusername=Nguyễn Văn A",
                                         "-Ptime=0",
                                         "-Pfcm=0",
                                         "-Ptoken=ab/c d",
                                         "-Psource=NULL",
                                         "-Pregdate=0",
                                         "-Pservername=Quellmar",
                                         "-Pphoneprize=2",
                                         "-Pusertype=infinity",
                                         P + "Game/Client.swf"};
  EXPECT_EQ(args, want);
}

TEST(RuffleArgs, ScaleModeSizeAndFullScreenFlag) {
  struct row {
    bool fullscreen;
    gameWindowSize size;
    // A windowed game gets "no-scale" only when the size's third field is true; full screen gives
    // "show-all" even then, as the fourth row shows.
    const char* scale;
  } rows[] = {
      {false, {1400, 800, false}, "show-all"}, {false, {2800, 1600, false}, "show-all"},
      {false, {1342, 680, true}, "no-scale"},  {true, {1342, 680, true}, "show-all"},
      {true, {2800, 1600, false}, "show-all"},
  };
  for (const row& r : rows) {
    auto args = launch::ruffleArgs(testSession(), r.fullscreen, "best", r.size);
    SCOPED_TRACE(r.scale + std::string(r.fullscreen ? " full screen" : " windowed"));
    // Full screen adds one argument to the 31 of the windowed list. The assertion stops the test
    // before the fixed indexes below could run past a shorter list.
    ASSERT_EQ(args.size(), r.fullscreen ? 32u : 31u);
    EXPECT_EQ(args[8], std::to_string(r.size.width));
    EXPECT_EQ(args[10], std::to_string(r.size.height));
    EXPECT_EQ(args[12], r.scale);
    // The extra flag goes in at index 16, ahead of the -P parameters, so indexes up to 15 hold in
    // both modes and later ones shift by one.
    EXPECT_EQ(args[16], r.fullscreen ? "--fullscreen" : "-Pserverip=game.example");
    EXPECT_EQ(args.back().substr(args.back().size() - 15), "Game/Client.swf");
  }
}

TEST(RuffleArgs, TokenEscapedAsOnePathSegment) {
  struct row {
    // Escaping works on bytes: "ế" is three bytes in UTF-8 and gives three escapes. The row with a
    // NUL passes its length of 5, since a plain literal would end at the NUL.
    std::string token, escaped;
  } rows[] = {
      {"AZaz09-._~$&+:=@", "AZaz09-._~$&+:=@"},
      {"/;,? %!'()*", "%2F%3B%2C%3F%20%25%21%27%28%29%2A"},
      {"\"#<>[]\\^`{|}", "%22%23%3C%3E%5B%5D%5C%5E%60%7B%7C%7D"},
      {"ế", "%E1%BA%BF"},
      {std::string("a\0b\x7f\xff", 5), "a%00b%7F%FF"},
      {"", ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(launch::escapePathSegment(r.token), r.escaped) << r.token;
    session::login s = testSession();
    s.token = r.token;
    auto args = launch::ruffleArgs(s, false, "best", {});
    const std::string P = "http://game.example:8080/assets/k/" + r.escaped + "/";
    // These indexes hold for the windowed list only. An empty token leaves an empty segment, so
    // the path ends in "/assets/k//".
    EXPECT_EQ(args[19], "-Pgamepath=" + P);
    EXPECT_EQ(args[20], "-Prespath=" + P + "Resource/");
    EXPECT_EQ(args[24], "-Ptoken=" + r.token);
    EXPECT_EQ(args[30], P + "Game/Client.swf");
  }
}

}  // namespace
