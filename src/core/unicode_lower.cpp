/*
 * Lower-cases UTF-8 text one character at a time. toLowerUnicode decodes a character, toLowerRune
 * looks it up in a constant table, and appendUtf8 encodes the result again. Nothing here changes
 * shared state.
 */
#include "unicode_lower.h"

#include <algorithm>
#include <iterator>

#include "unicode_utf8.h"

namespace unicode {

namespace {

struct lowerPair {
  char32_t upper, lower;
};

// Must stay sorted by upper, since toLowerRune finds its entry by binary search.
constexpr lowerPair kLower[] = {
#include "unicode_lower_table.inc"
};

static_assert(std::size(kLower) > 1000, "the generated table is incomplete");

// Expects a value the decoder or the table can give and checks no range itself. U+0111 becomes C4
// 91: 0xC0 | 4, then 0x80 | 0x11.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

char32_t toLowerRune(char32_t c) {
  auto it = std::lower_bound(std::begin(kLower), std::end(kLower), c,
                             [](const lowerPair& p, char32_t v) { return p.upper < v; });
  // The search stops at the first entry not below c, which may be a different character, hence the
  // equality test.
  return (it != std::end(kLower) && it->upper == c) ? it->lower : c;
}

std::string toLowerUnicode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    utf8Rune r = decodeUtf8(s);
    if (r.valid)
      appendUtf8(out, toLowerRune(r.cp));
    else
      out.append(s.substr(0, r.len));
    s.remove_prefix(r.len);
  }
  return out;
}

}  // namespace unicode
