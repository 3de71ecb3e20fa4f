// The launcher page as one self-contained document: the page's HTML with each picture placeholder
// replaced by the picture's data address.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace page {

// The page's base colour under its pictures (its CSS says the same): what the window and the
// browser show from their first frame until the page paints.
struct colour {
  unsigned char red, green, blue;
};
inline constexpr colour kBaseColour{0x04, 0x0b, 0x27};

// The finished page. Built anew on each call; cannot fail.
std::string pageHTML();

// Base64 with the standard alphabet, padded with "=", without line breaks.
std::string base64(std::string_view bytes);

// One pass over `text`: wherever a pair's placeholder begins, its replacement is emitted instead.
// Emitted text is never scanned again, so a replacement cannot itself be taken for a placeholder.
std::string fillPlaceholders(std::string_view text,
                             const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace page
