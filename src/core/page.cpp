/*
 * Builds the launcher page by splicing the embedded pictures, as base64 data addresses, into the
 * embedded HTML. pageHTML turns each picture into a replacement whose size is computed up front
 * and whose bytes are encoded later, straight into the result. fillPlaceholders first finds the
 * placeholders and totals the final length, then copies the text between them and calls the
 * writers in order.
 */
#include "page.h"

#include <algorithm>
#include <cstddef>

// The page's HTML and the pictures, generated at build time from assets/ (cmake/page_assets.cmake).
namespace pageassets {
struct blob {
  const unsigned char* data;
  std::size_t size;
};
extern const blob pageText;
extern const blob bg, logo, play, choi, shine, flower, paper;
}  // namespace pageassets

namespace page {

namespace {

std::string_view view(const pageassets::blob& b) {
  return {reinterpret_cast<const char*>(b.data), b.size};
}

}  // namespace

std::size_t base64Size(std::size_t bytes) {
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  return (bytes + 2) / 3 * 4;
}

char* base64To(char* out, std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // By way of unsigned char: where char is signed, a byte from 0x80 up would sign-extend over its
  // neighbours in v.
  auto byte = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[i]));
  };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    *out++ = alphabet[v >> 18 & 63];
    *out++ = alphabet[v >> 12 & 63];
    *out++ = alphabet[v >> 6 & 63];
    *out++ = alphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One byte left gives two characters and "==", two give three and "=": "M" (77) splits into 19
  // and 16, so "TQ==".
  if (rest > 0) {
    unsigned v = byte(i) << 16;
    if (rest == 2) v |= byte(i + 1) << 8;
    *out++ = alphabet[v >> 18 & 63];
    *out++ = alphabet[v >> 12 & 63];
    *out++ = rest == 2 ? alphabet[v >> 6 & 63] : '=';
    *out++ = '=';
  }
  return out;
}

std::string fillPlaceholders(std::string_view text, const std::vector<replacement>& replacements) {
  struct hit {
    std::size_t at;
    const replacement* by;
  };
  std::vector<hit> hits;
  std::size_t size = text.size();
  for (std::size_t i = 0; i < text.size();) {
    const replacement* by = nullptr;
    for (const replacement& r : replacements) {
      // An empty placeholder would match without moving i on, looping forever. When several match
      // here, the first in the list wins.
      if (!r.placeholder.empty() && r.placeholder[0] == text[i] &&
          text.substr(i, r.placeholder.size()) == r.placeholder) {
        by = &r;
        break;
      }
    }
    if (!by) {
      ++i;
      continue;
    }
    hits.push_back({i, by});
    // size still counts this placeholder, so the subtraction cannot wrap.
    size = size - by->placeholder.size() + by->size;
    i += by->placeholder.size();
  }
  // One buffer of the final size: the page is a third of a megabyte, and under Wine each fresh
  // buffer of that size costs more than encoding the pictures into it.
  std::string out(size, '\0');
  char* to = out.data();
  std::size_t from = 0;
  for (const hit& h : hits) {
    to = std::copy(text.begin() + from, text.begin() + h.at, to);
    // The writer is not told its limit: it must fill exactly the size it announced, or it overruns
    // its gap or leaves NULs in it.
    h.by->write(to);
    to += h.by->size;
    from = h.at + h.by->placeholder.size();
  }
  std::copy(text.begin() + from, text.end(), to);
  return out;
}

std::string pageHTML() {
  using namespace pageassets;
  struct picture {
    std::string_view placeholder;
    std::string_view type;
    const blob& bytes;
  };
  const picture pictures[] = {
      {"{{BG}}", "image/jpeg", bg},      {"{{LOGO}}", "image/jpeg", logo},
      {"{{PLAY}}", "image/png", play},   {"{{CHOI}}", "image/png", choi},
      {"{{SHINE}}", "image/png", shine}, {"{{FLOWER}}", "image/png", flower},
      {"{{PAPER}}", "image/png", paper},
  };
  std::vector<replacement> replacements;
  for (const picture& p : pictures) {
    // The picture's data address: "data:<type>;base64,<bytes in base64>".
    std::string head = "data:" + std::string(p.type) + ";base64,";
    // Measured before head is moved into the writer.
    const std::size_t size = head.size() + base64Size(p.bytes.size);
    // p is held by reference into pictures, which outlives the writers' use below.
    replacements.push_back({p.placeholder, size, [head = std::move(head), &p](char* out) {
                              base64To(std::copy(head.begin(), head.end(), out), view(p.bytes));
                            }});
  }
  return fillPlaceholders(view(pageText), replacements);
}

}  // namespace page
