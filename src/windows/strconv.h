// The one pair of conversions between the core's UTF-8 and Win32's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace win {

// Invalid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

}  // namespace win
