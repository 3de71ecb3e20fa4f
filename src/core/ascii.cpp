/*
 * Compares and parses bytes by their ASCII values alone, so the result does not depend on the
 * locale. The folding functions rest on toLower, and parseInt64 refuses bad input instead of
 * clamping it.
 */
#include "ascii.h"

namespace ascii {

char toLower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (toLower(a[i]) != toLower(b[i])) return false;
  return true;
}

bool startsWithFold(std::string_view s, std::string_view lowerPrefix) {
  return s.size() >= lowerPrefix.size() && equalFold(s.substr(0, lowerPrefix.size()), lowerPrefix);
}

std::optional<int64_t> parseInt64(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // The magnitude is accumulated unsigned; 2^63 itself is only in range as a negative value.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t d = uint64_t(c - '0');
    // Tests v * 10 + d against the limit without computing it. For 9223372036854775808 the last
    // step has v = 922337203685477580 and allows 922337203685477579, so it is refused; with a
    // minus sign the bound is one higher and it passes.
    if (v > (limit - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  if (negative) return v == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(v);
  return int64_t(v);
}

}  // namespace ascii
