/*
 * Checks the page the launcher displays: the source HTML and pictures on disk, the finished page
 * with the pictures embedded as base64 data addresses, and the two helpers that encode and
 * substitute. One table ties a placeholder to a picture file with its expected type and size, and
 * both the file checks and the finished-page checks run over it. The finished page is tested by
 * reversing it: data addresses are decoded with a decoder written here, matched to the files and
 * turned back into placeholders, and the result is compared with the source. Assets are read from
 * QLM_ASSET_DIR at run time.
 */
#include "page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace page;

namespace {

struct picture {
  const char* placeholder;
  const char* file;
  const char* type;
  int width;
  int height;
  int pngColourType;  // 6 RGBA, 2 RGB; unused for JPEG
};

// Adding a picture means adding a row here: the number of rows is also the expected number of
// placeholders in the source and of data addresses in the finished page.
const picture kPictures[] = {
    {"{{BG}}", "pictures/bg.jpg", "image/jpeg", 1400, 867, 0},
    {"{{LOGO}}", "pictures/logo.jpg", "image/jpeg", 290, 160, 0},
    {"{{PLAY}}", "pictures/play.png", "image/png", 286, 125, 6},
    {"{{CHOI}}", "pictures/choi.png", "image/png", 232, 35, 6},
    {"{{SHINE}}", "pictures/shine.png", "image/png", 27, 117, 6},
    {"{{FLOWER}}", "pictures/flower.png", "image/png", 17, 17, 6},
    {"{{PAPER}}", "pictures/paper.png", "image/png", 21, 20, 2},
};

// Binary mode keeps the bytes as stored, which the line-ending and picture checks rely on. A file
// that can't be opened is recorded as a failure but the function still returns, with an empty
// string, since a fatal assertion can't be used in a function that returns a value.
std::string readAsset(const std::string& name) {
  const std::string path = std::string(QLM_ASSET_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The search resumes one character after a hit, so overlapping hits count: "{{{" holds "{{" twice.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Independent of the code under test: strict decoding, padding required.
bool decodeBase64(const std::string& in, std::string& out) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (in.size() % 4 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < in.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = in[i + k];
      // Padding is accepted only in the last two places of the last group. It still shifts by six
      // bits, so the bytes sit at the same positions in v whatever the padding: "Zg==" gives
      // 0x660000, whose top byte is "f".
      if (c == '=' && i + 4 == in.size() && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      const auto d = alphabet.find(c);
      // Once a padding sign has been seen, a further letter is refused, so "Zg=v" fails.
      if (d == std::string::npos || pad) return false;
      v = v << 6 | static_cast<uint32_t>(d);
    }
    out += static_cast<char>(v >> 16 & 0xff);
    if (pad < 2) out += static_cast<char>(v >> 8 & 0xff);
    if (pad < 1) out += static_cast<char>(v & 0xff);
  }
  return true;
}

// The caller must have checked that the bytes are there, and four is the most that fit the result.
// The cast to unsigned char stops a byte of 0x80 or more from being sign-extended over the higher
// bits.
uint32_t bigEndian(const std::string& b, std::size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

}  // namespace

TEST(PageText, OneLfEndedUtf8TextWithEachPlaceholderOnce) {
  const std::string page = readAsset("page.html");
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page.find('\r'), std::string::npos);
  // Must be fatal: with a shorter page, the subtraction below would wrap round and index out of
  // bounds.
  ASSERT_GE(page.size(), 2u);
  EXPECT_EQ(page.back(), '\n');
  EXPECT_NE(page[page.size() - 2], '\n');
  EXPECT_NE(page.substr(0, 3), "\xEF\xBB\xBF") << "no byte order mark";
  for (const auto& p : kPictures) EXPECT_EQ(count(page, p.placeholder), 1u) << p.placeholder;
  // As each known placeholder was found once, an equal total leaves no room for a misspelt or
  // unlisted one.
  EXPECT_EQ(count(page, "{{"), std::size(kPictures)) << "no other placeholder-like text";
}

// The page places every picture at its exact pixel size, so size and kind are checked in the
// files themselves: PNG header chunk, or the JPEG baseline frame (SOF0) with three components.
TEST(PageText, PicturesHaveTheirSizesAndKinds) {
  for (const auto& p : kPictures) {
    SCOPED_TRACE(p.file);
    const std::string b = readAsset(p.file);
    if (std::string(p.type) == "image/png") {
      // The 8-byte signature plus the whole IHDR chunk: 4 bytes of length, 4 of type, 13 of data
      // and 4 of checksum. The offsets read below, up to 25, lie inside it.
      ASSERT_GE(b.size(), 33u);
      ASSERT_EQ(b.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
      ASSERT_EQ(b.substr(12, 4), "IHDR");
      EXPECT_EQ(bigEndian(b, 16, 4), static_cast<uint32_t>(p.width));
      EXPECT_EQ(bigEndian(b, 20, 4), static_cast<uint32_t>(p.height));
      EXPECT_EQ(static_cast<unsigned char>(b[24]), 8) << "bit depth";
      EXPECT_EQ(static_cast<unsigned char>(b[25]), p.pngColourType) << "colour type";
      continue;
    }
    ASSERT_GE(b.size(), 4u);
    ASSERT_EQ(bigEndian(b, 0, 2), 0xFFD8u);
    std::size_t at = 2;
    bool frame = false;
    // Walks the segments from just after the start marker. The four bytes asked for are the marker
    // and the length; a byte other than 0xFF where a marker belongs ends the walk, and the missing
    // frame is reported after the loop.
    while (at + 4 <= b.size() && static_cast<unsigned char>(b[at]) == 0xFF) {
      const uint32_t marker = static_cast<unsigned char>(b[at + 1]);
      const uint32_t len = bigEndian(b, at + 2, 2);
      // C4, C8 and CC fall within the range of frame markers but don't start a frame, so they are
      // skipped like other segments.
      if (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        ADD_FAILURE() << "not a baseline JPEG: frame marker " << std::hex << marker;
        break;
      }
      if (marker == 0xC0) {
        ASSERT_LE(at + 10, b.size());
        EXPECT_EQ(static_cast<unsigned char>(b[at + 4]), 8) << "precision";
        EXPECT_EQ(bigEndian(b, at + 5, 2), static_cast<uint32_t>(p.height));
        EXPECT_EQ(bigEndian(b, at + 7, 2), static_cast<uint32_t>(p.width));
        EXPECT_EQ(static_cast<unsigned char>(b[at + 9]), 3) << "colour components";
        frame = true;
        break;
      }
      // The length counts its own two bytes but not the marker's: a segment at 2 with length 16 is
      // followed by one at 20.
      at += 2 + len;
    }
    EXPECT_TRUE(frame) << "no baseline frame header";
  }
}

// Every data address in the finished page must decode to its picture's exact bytes, and putting
// the placeholders back must give the page's HTML byte for byte.
TEST(PageHtml, CarriesEachPictureExactlyAndTheRestUnchanged) {
  const std::string html = page::pageHTML();
  const std::string source = readAsset("page.html");
  // "data:" alone also stands in the page's Content-Security-Policy.
  const std::string address = "data:image/";
  EXPECT_EQ(count(html, address), std::size(kPictures));
  for (const auto& p : kPictures) EXPECT_EQ(html.find(p.placeholder), std::string::npos);

  std::string restored;
  std::vector<bool> seen(std::size(kPictures), false);
  std::size_t from = 0;
  for (auto at = html.find(address); at != std::string::npos; at = html.find(address, from)) {
    restored.append(html, from, at - from);
    const auto comma = html.find(";base64,", at);
    ASSERT_NE(comma, std::string::npos);
    // Skips the five characters of "data:", leaving for example "image/png" to compare with the
    // table.
    const std::string type = html.substr(at + 5, comma - at - 5);
    const auto start = comma + 8;
    auto end = html.find_first_not_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", start);
    ASSERT_NE(end, std::string::npos);
    std::string bytes;
    ASSERT_TRUE(decodeBase64(html.substr(start, end - start), bytes)) << "at " << at;
    bool matched = false;
    for (std::size_t k = 0; k < std::size(kPictures) && !matched; ++k) {
      // A picture already matched is passed over, so an address that repeats it is reported as
      // matching none.
      if (seen[k] || type != kPictures[k].type || bytes != readAsset(kPictures[k].file)) continue;
      seen[k] = matched = true;
      restored += kPictures[k].placeholder;
    }
    EXPECT_TRUE(matched) << "data address at " << at << " (" << type << ", " << bytes.size()
                         << " bytes) is none of the pictures";
    // The next search and the next stretch of copied text both start after this address, so
    // nothing is lost or copied twice.
    from = end;
  }
  restored.append(html, from, std::string::npos);
  for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_TRUE(seen[k]) << kPictures[k].file;
  // Comparing inside EXPECT_TRUE keeps a failure from printing both pages, pictures included.
  EXPECT_TRUE(restored == source) << "page text outside the placeholders changed";
}

TEST(PageHtml, Base64MatchesTheStandardVectors) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff\xbf", 3), "+/+/"},
      {std::string("\0\0", 2), "AAA="},
      {std::string(57 * 3, '\xff'), std::string(57 * 4, '/')},  // no line breaks in long runs
  };
  for (const auto& c : cases) {
    // The filler is not a base64 character, so a position left unwritten shows up in the
    // comparison.
    std::string out(page::base64Size(c.in.size()), '?');
    const char* end = page::base64To(out.data(), c.in);
    // Exactly the size it gave: the page is written in place from these sizes.
    EXPECT_EQ(end, out.data() + out.size()) << "input of " << c.in.size() << " bytes";
    EXPECT_EQ(out, c.out) << "input of " << c.in.size() << " bytes";
  }
}

TEST(PageHtml, PlaceholdersAreReplacedInOneScan) {
  // Each replacement announces its size separately from the function that writes it, and the two
  // must agree. The lambda holds only a view, which is fine here because the texts are literals.
  auto by = [](std::string_view placeholder, std::string_view text) {
    return page::replacement{placeholder, text.size(),
                             [text](char* out) { std::copy(text.begin(), text.end(), out); }};
  };
  // The first text contains another placeholder, to expose a second pass, and "{{AB}}" begins like
  // "{{A}}", to expose matching on a prefix.
  const std::vector<page::replacement> replacements = {by("{{A}}", "<{{B}}>"), by("{{B}}", "b"),
                                                       by("{{AB}}", "ab"), by("{{E}}", "")};
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"x{{A}}y", "x<{{B}}>y"},  // a replacement is never scanned again
      {"{{A}}{{B}}", "<{{B}}>b"},
      {"{{{B}}}", "{b}"},
      {"{{AB}}", "ab"},
      {"{{C}} {{B", "{{C}} {{B"},
      {"Chơi ngay {{B}}", "Chơi ngay b"},
      {"a{{E}}b{{E}}", "ab"},  // an empty replacement
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(page::fillPlaceholders(c.in, replacements), c.out) << c.in;
}

// The window shows the page's base colour until the page paints, so the page must say the same;
// and a browser that takes its document as UTF-16 text refuses one over 2 MiB (WebView2's
// NavigateToString), so the page must stay well under that.
TEST(PageHtml, HasTheBaseColourAndFitsTheBrowsersDocumentLimit) {
  std::string html = page::pageHTML();
  char css[32];
  std::snprintf(css, sizeof css, "background-color: #%02x%02x%02x;", page::kBaseColour.red,
                page::kBaseColour.green, page::kBaseColour.blue);
  EXPECT_NE(html.find(css), std::string::npos) << css;
  size_t units = 0;  // UTF-16 code units: a 4-byte sequence is a surrogate pair
  for (unsigned char c : html) {
    // Continuation bytes have the form 10xxxxxx and are not counted, so a character adds one unit
    // at its lead byte; a lead byte from 0xF0 up adds the second.
    if ((c & 0xC0) != 0x80) ++units;
    if (c >= 0xF0) ++units;
  }
  // Two bytes per unit against three quarters of the limit: 1,572,864 bytes, or 786,432 units.
  EXPECT_LE(units * 2, size_t{2} * 1024 * 1024 * 3 / 4) << "the page has grown near the limit";
}
