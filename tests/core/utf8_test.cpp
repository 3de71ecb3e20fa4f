#include "utf8.h"

#include <gtest/gtest.h>

#include "unicode_space.h"

using namespace unicode;

namespace {

TEST(Utf8, EachBadByteBecomesOneReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct caseRow {
    std::string in, want;
  };
  const caseRow cases[] = {
      {"Đường", "Đường"},
      {"a\xFF"
       "b",
       "a" + fffd + "b"},
      {"\xC0\x80", fffd + fffd},             // overlong NUL
      {"\xED\xA0\x80", fffd + fffd + fffd},  // surrogate
      {"\xE2\x82", fffd + fffd},             // cut short at the end
      {"\xE2\x82"
       "a",
       fffd + fffd + "a"},                              // cut short before ASCII
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
      {"\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE"},         // four-byte character kept
  };
  for (const caseRow& c : cases) EXPECT_EQ(unicode::toValidUtf8(c.in), c.want);
}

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

}  // namespace
