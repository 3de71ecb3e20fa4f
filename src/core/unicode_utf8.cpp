#include "unicode_utf8.h"

#include <algorithm>

namespace unicode {

utf8Rune decodeUtf8(std::string_view s) {
  if (s.empty()) return {};
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c0 = b(0);
  if (c0 < 0x80) return {c0, 1, true};
  size_t len;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    len = 2, cp = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    len = 3, cp = c0 & 0x0F;
    if (c0 == 0xE0) lo = 0xA0;  // overlong
    if (c0 == 0xED) hi = 0x9F;  // surrogates
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    len = 4, cp = c0 & 0x07;
    if (c0 == 0xF0) lo = 0x90;  // overlong
    if (c0 == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return {};
  }
  if (s.size() < len || b(1) < lo || b(1) > hi) return {};
  for (size_t i = 1; i < len; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return {};
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  return {cp, len, true};
}

utf8Rune decodeLastUtf8(std::string_view s) {
  if (s.empty()) return {};
  // A sequence is at most four bytes: try the longest valid one that ends exactly at the end.
  for (size_t len = 1; len <= std::min<size_t>(4, s.size()); ++len) {
    utf8Rune r = decodeUtf8(s.substr(s.size() - len));
    if (r.valid && r.len == len) return r;
  }
  return {};
}

std::string toValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    utf8Rune r = decodeUtf8(s.substr(i));
    if (r.valid) {
      out.append(s.substr(i, r.len));
      i += r.len;
    } else {
      out += "\xEF\xBF\xBD";
      i += 1;
    }
  }
  return out;
}

}  // namespace unicode
