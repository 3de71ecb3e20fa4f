// Unicode white space (the White_Space property), independent of any C locale.
#pragma once

#include <string>
#include <string_view>

namespace unicode {

bool isUnicodeSpace(char32_t c);

// The string without white space at either end. Bytes that are not valid UTF-8 are not white space.
std::string trimSpace(std::string_view s);

}  // namespace unicode
