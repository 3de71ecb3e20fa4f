/*
 * Checks the ASCII text helpers at their edges: integer parsing, which yields no value unless the
 * whole text is a number that fits in 64 signed bits, and comparisons that ignore letter case.
 */
#include "ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(Ascii, IntegersAtTheEdgesOfTheRange) {
  struct intCase {
    const char* text;
    std::optional<int64_t> want;
  };
  // Each limit stands beside the number one past it. Leading zeros are accepted, so a parser
  // cannot reject a text by its length.
  const intCase cases[] = {
      {"-9223372036854775808", INT64_MIN},
      {"-9223372036854775809", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"00000000000000000000009223372036854775807", INT64_MAX},
      {"-0", 0},
      {"+7", 7},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"٣", std::nullopt},  // not an ASCII digit
  };
  for (const intCase& c : cases) EXPECT_EQ(ascii::parseInt64(c.text), c.want) << c.text;
}

TEST(Ascii, CaseFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(ascii::equalFold("GamePort", "gameport"));
  EXPECT_FALSE(ascii::equalFold("game", "games"));
  EXPECT_FALSE(ascii::equalFold("[", "{"));  // 0x5B and 0x7B differ by the case bit only
  EXPECT_FALSE(ascii::equalFold("É", "é"));  // non-ASCII bytes compare exactly
  EXPECT_TRUE(ascii::startsWithFold("HTTP://x", "http://"));
  EXPECT_FALSE(ascii::startsWithFold("http:/", "http://"));
}

}  // namespace
