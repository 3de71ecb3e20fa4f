/*
 * Assembles the launcher page: pageHTML encodes each embedded picture as a base64 data address,
 * pairs it with its placeholder and has fillPlaceholders put the pairs into the embedded HTML. No
 * state is kept between calls.
 */
#include "page.h"

#include <cstddef>
#include <iterator>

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

std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The exact length: each started group of three bytes gives four characters, so 4 bytes reserve
  // (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Where char is signed, bytes from 0x80 up would sign-extend without the casts and spoil the
    // higher bits of v.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    out += alphabet[v >> 6 & 63];
    out += alphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==".
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    out += rest == 2 ? alphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::string fillPlaceholders(std::string_view text,
                             const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::size_t extra = 0;
  for (const auto& p : pairs) extra += p.second.size();
  std::string out;
  out.reserve(text.size() + extra);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::pair<std::string, std::string>* hit = nullptr;
    for (const auto& p : pairs) {
      // The first matching pair wins, so where one placeholder begins another, the longer must
      // come first. An empty one is skipped: at a NUL byte it would match without advancing i, and
      // the loop would never end.
      if (!p.first.empty() && p.first[0] == text[i] && text.substr(i, p.first.size()) == p.first) {
        hit = &p;
        break;
      }
    }
    if (hit) {
      out += hit->second;
      i += hit->first.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string pageHTML() {
  using namespace pageassets;
  const std::pair<const char*, const blob*> pictures[] = {
      {"image/jpeg", &bg},   {"image/jpeg", &logo},  {"image/png", &play},  {"image/png", &choi},
      {"image/png", &shine}, {"image/png", &flower}, {"image/png", &paper},
  };
  // Matched to pictures by index: both arrays must keep the same order and length.
  const char* const names[] = {"{{BG}}",    "{{LOGO}}",   "{{PLAY}}", "{{CHOI}}",
                               "{{SHINE}}", "{{FLOWER}}", "{{PAPER}}"};
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t k = 0; k < std::size(pictures); ++k) {
    pairs.emplace_back(names[k], std::string("data:") + pictures[k].first + ";base64," +
                                     base64(view(*pictures[k].second)));
  }
  return fillPlaceholders(view(pageText), pairs);
}

}  // namespace page
