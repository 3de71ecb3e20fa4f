/*
 * Checks how the argument list, program name included, selects helper or launcher mode, and which
 * process id the helper then brands. The first table looks at the result of mode::choose alone;
 * the second runs mode::runHelper with a callback that records the ids it is given. An unusable id
 * still means helper mode and only leaves nothing to brand.
 */
#include "mode.h"

#include <gtest/gtest.h>

using namespace mode;

namespace {

struct modeCase {
  std::vector<std::string> args;
  bool helper;
  // 0 both in launcher mode and for an unusable id, so it can't tell the two apart without the
  // helper flag.
  int64_t pid;
};

TEST(ProcessMode, ArgumentListDecidesTheMode) {
  const modeCase cases[] = {
      {{"Quellmar.exe", "--game-window", "1234"}, true, 1234},
      {{"Quellmar.exe", "--game-window", "+42"}, true, 42},
      {{"Quellmar.exe", "--game-window", "0042"}, true, 42},
      {{"Quellmar.exe", "--game-window", "9223372036854775807"}, true, INT64_MAX},
      // Helper mode with nothing to brand.
      {{"Quellmar.exe", "--game-window", "0"}, true, 0},
      {{"Quellmar.exe", "--game-window", "-5"}, true, 0},
      {{"Quellmar.exe", "--game-window", "abc"}, true, 0},
      {{"Quellmar.exe", "--game-window", "12 "}, true, 0},
      {{"Quellmar.exe", "--game-window", " 12"}, true, 0},
      {{"Quellmar.exe", "--game-window", ""}, true, 0},
      {{"Quellmar.exe", "--game-window", "+"}, true, 0},
      {{"Quellmar.exe", "--game-window", "+-1"}, true, 0},
      {{"Quellmar.exe", "--game-window", "1.5"}, true, 0},
      {{"Quellmar.exe", "--game-window", "9223372036854775808"}, true, 0},
      {{"Quellmar.exe", "--game-window", "99999999999999999999999"}, true, 0},
      // Launcher mode.
      {{"Quellmar.exe"}, false, 0},
      {{"Quellmar.exe", "--game-window"}, false, 0},
      {{"Quellmar.exe", "--game-window", "42", "x"}, false, 0},
      {{"Quellmar.exe", "--GAME-WINDOW", "42"}, false, 0},
      {{"Quellmar.exe", "--game-window=42", "42"}, false, 0},
      {{}, false, 0},
  };
  for (const modeCase& c : cases) {
    std::string shown;
    // The brackets make empty and padded arguments visible in a failure: "12 " prints as [12 ].
    for (const auto& a : c.args) shown += "[" + a + "]";
    mode::choice m = mode::choose(c.args);
    EXPECT_EQ(m.helper, c.helper) << shown;
    EXPECT_EQ(m.pid, c.pid) << shown;
  }
}

TEST(ProcessMode, HelperBrandsOnlyAnIdOfThePlatform) {
  struct helperCase {
    std::vector<std::string> args;
    // Upper limit for an id, itself still accepted. Cut to 32 bits, 4294967297 would become 1, so
    // a larger id must reach no callback.
    int64_t maxPid;
    bool helper;
    // A list, so that a repeated callback or one with 0 fails the comparison too.
    std::vector<int64_t> branded;
  };
  const helperCase cases[] = {
      {{"quellmar", "--game-window", "1234"}, INT32_MAX, true, {1234}},
      {{"quellmar", "--game-window", "2147483647"}, INT32_MAX, true, {INT32_MAX}},
      // Not cut down to another process's id.
      {{"quellmar", "--game-window", "4294967297"}, INT32_MAX, true, {}},
      {{"Quellmar.exe", "--game-window", "4294967295"}, UINT32_MAX, true, {UINT32_MAX}},
      {{"Quellmar.exe", "--game-window", "4294967296"}, UINT32_MAX, true, {}},
      {{"quellmar", "--game-window", "0"}, INT32_MAX, true, {}},
      {{"quellmar"}, INT32_MAX, false, {}},
  };
  for (const helperCase& c : cases) {
    std::vector<int64_t> branded;
    EXPECT_EQ(mode::runHelper(c.args, c.maxPid, [&](int64_t pid) { branded.push_back(pid); }),
              c.helper);
    // back() needs a non-empty list; every row has at least the program name.
    EXPECT_EQ(branded, c.branded) << c.args.back();
  }
}

}  // namespace
