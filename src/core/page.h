// The launcher page as one self-contained document: the page's HTML with each picture placeholder
// replaced by the picture's data address.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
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

// Base64 with the standard alphabet, padded with "=", without line breaks: its size for `bytes`
// bytes, and the encoding written at `out`, which gives the end of what it wrote.
std::size_t base64Size(std::size_t bytes);
char* base64To(char* out, std::string_view bytes);

// What replaces a placeholder: `size` bytes, which `write` puts at the place it is given.
struct replacement {
  std::string_view placeholder;
  std::size_t size;
  std::function<void(char*)> write;
};

// One pass over `text`: wherever a replacement's placeholder begins, the replacement is emitted
// instead. Emitted text is never scanned again, so a replacement cannot itself be taken for a
// placeholder. The result is made at its final size at once and written in place.
std::string fillPlaceholders(std::string_view text, const std::vector<replacement>& replacements);

}  // namespace page
