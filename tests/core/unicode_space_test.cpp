#include "unicode_space.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace unicode;

namespace {

TEST(UnicodeSpace, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(unicode::trimSpace(" \t\r\n10.0.0.5:8080\r\n"), "10.0.0.5:8080");
  EXPECT_EQ(unicode::trimSpace("\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8\xC2\x85"),
            "x");  // NBSP, ideographic, LS, NEL
  EXPECT_EQ(unicode::trimSpace("\xE2\x80\x8Bx"),
            "\xE2\x80\x8Bx");  // zero-width space is not white space
  EXPECT_EQ(unicode::trimSpace("a b"), "a b");
  EXPECT_EQ(unicode::trimSpace("   "), "");
  EXPECT_EQ(unicode::trimSpace("\xFF "), "\xFF");  // an invalid byte stops the trim
}

// The table in the code against the Unicode Character Database that Debian ships (unicode-data).
// The file is not there under Wine, where the same table is compiled in.
TEST(UnicodeSpace, TableMatchesPropList) {
  const std::filesystem::path file = "/usr/share/unicode/PropList.txt";
  std::ifstream in(file);
  if (!in) GTEST_SKIP() << file << " not found";

  std::vector<bool> space(0x110000, false);
  int ranges = 0;
  for (std::string line; std::getline(in, line);) {
    // "2000..200A    ; White_Space # Zs  [11] EN QUAD..HAIR SPACE"
    auto semi = line.find(';');
    if (line.empty() || line[0] == '#' || semi == std::string::npos) continue;
    auto hash = line.find('#', semi);
    std::string prop = line.substr(semi + 1, hash == std::string::npos ? hash : hash - semi - 1);
    prop.erase(0, prop.find_first_not_of(' '));
    prop.erase(prop.find_last_not_of(' ') + 1);
    if (prop != "White_Space") continue;
    std::string cps = line.substr(0, semi);
    auto dots = cps.find("..");
    unsigned long first = std::stoul(cps, nullptr, 16);
    unsigned long last =
        dots == std::string::npos ? first : std::stoul(cps.substr(dots + 2), nullptr, 16);
    for (unsigned long c = first; c <= last; ++c) space[c] = true;
    ++ranges;
  }
  ASSERT_GT(ranges, 0);
  for (char32_t c = 0; c < 0x110000; ++c)
    ASSERT_EQ(unicode::isUnicodeSpace(c), space[c]) << std::hex << uint32_t(c);
}

}  // namespace
