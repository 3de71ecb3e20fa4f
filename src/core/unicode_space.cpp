/*
 * Strips white space from both ends of a UTF-8 string by decoding whole characters, first forwards
 * from the start, then backwards from the end, and testing each against a table of inclusive
 * ranges.
 */
#include "unicode_space.h"

#include <algorithm>
#include <array>

#include "unicode_utf8.h"

namespace unicode {

namespace {
// The White_Space property of Unicode's PropList.txt (unchanged since Unicode 6.3).
struct range {
  char32_t first, last;
};
constexpr std::array<range, 10> kWhiteSpace = {{
    {0x0009, 0x000D},
    {0x0020, 0x0020},
    {0x0085, 0x0085},
    {0x00A0, 0x00A0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};
}  // namespace

bool isUnicodeSpace(char32_t c) {
  return std::any_of(kWhiteSpace.begin(), kWhiteSpace.end(),
                     [c](const range& r) { return c >= r.first && c <= r.last; });
}

std::string trimSpace(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    utf8Rune r = decodeUtf8(s.substr(begin));
    if (!r.valid || !isUnicodeSpace(r.cp)) break;
    begin += r.len;
  }
  size_t end = s.size();
  // Looks only at what the first loop left, so a string of nothing but white space ends with begin
  // == end and gives an empty result. For the bytes C2 A0 61 20, begin moves to 2 and end to 3,
  // leaving "a".
  while (end > begin) {
    utf8Rune r = decodeLastUtf8(s.substr(begin, end - begin));
    if (!r.valid || !isUnicodeSpace(r.cp)) break;
    end -= r.len;
  }
  return std::string(s.substr(begin, end - begin));
}

}  // namespace unicode
