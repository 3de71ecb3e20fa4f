// Lower-casing by the Unicode simple case mapping, independent of any C locale.
#pragma once

#include <string>
#include <string_view>

namespace unicode {

char32_t toLowerRune(char32_t c);

// Every character mapped by toLowerRune; bytes that are not valid UTF-8 are kept as they stand.
std::string toLowerUnicode(std::string_view s);

}  // namespace unicode
