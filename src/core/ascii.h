// ASCII-only string helpers, independent of any C locale: case folding and decimal integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ascii {

// 'A'-'Z' lowered; every other byte as it is.
char toLower(char c);

// Equal when ASCII letters are compared without regard to case and every other byte exactly.
bool equalFold(std::string_view a, std::string_view b);

// Whether s begins with `lowerPrefix` (given in lower case), ASCII letters of s in either case.
bool startsWithFold(std::string_view s, std::string_view lowerPrefix);

// An optional sign and one or more ASCII digits, within the signed 64-bit range; none otherwise.
std::optional<int64_t> parseInt64(std::string_view s);

}  // namespace ascii
