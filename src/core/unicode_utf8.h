// UTF-8 decoding by the strict rules (no overlong forms, no surrogates, at most U+10FFFF).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unicode {

struct utf8Rune {
  char32_t cp = 0;
  size_t len = 1;  // bytes taken; 1 for an invalid byte
  bool valid = false;
};

// The character at the start of s; an invalid or incomplete sequence gives one invalid byte.
utf8Rune decodeUtf8(std::string_view s);
// The character at the end of s, by the same rules.
utf8Rune decodeLastUtf8(std::string_view s);

// Each byte that does not belong to a valid sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view s);

}  // namespace unicode
