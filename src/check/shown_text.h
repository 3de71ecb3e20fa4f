// Text from a server or a player, made safe to print on a terminal and to paste into a support
// request: quoted, control characters escaped, long texts cut, the session token masked.
#pragma once

#include <string>
#include <string_view>

namespace check {

// In “curly quotes”, with C0, DEL and C1 control characters as \u escapes, invalid UTF-8 as
// U+FFFD, and texts longer than maxChars code points cut with "…".
std::string shown(std::string_view s, std::size_t maxChars = 120);

// The same without the quotes, for values that are part of a longer text (a URL, an argument).
std::string printable(std::string_view s, std::size_t maxChars = 400);

// The token as it may be shown: its first four characters when it is long enough that they give
// little away and they are ASCII letters or digits, then "…".
std::string maskToken(std::string_view token);

// Every occurrence of the token (and of its escaped form in a URL) masked; a token shorter than
// six bytes is left alone, as masking it would garble unrelated text.
std::string withoutToken(std::string text, std::string_view token);

}  // namespace check
