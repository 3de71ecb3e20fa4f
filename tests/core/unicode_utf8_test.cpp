#include "unicode_utf8.h"

#include <gtest/gtest.h>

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

}  // namespace
