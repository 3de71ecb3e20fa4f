#include "unicode_lower.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace unicode;

namespace {

TEST(UnicodeLower, VietnameseAndOtherScripts) {
  const std::pair<const char*, const char*> cases[] = {
      {"ABCXYZ abc 019_-.", "abcxyz abc 019_-."},
      {"ĐƠƯẠ", "đơưạ"},
      {"NGUYỄN VĂN ĐỨC", "nguyễn văn đức"},
      {"ẮẰẲẴẶ ẤẦẨẪẬ ỐỒỔỖỘ ỚỜỞỠỢ ỨỪỬỮỰ ỲỴỶỸ", "ắằẳẵặ ấầẩẫậ ốồổỗộ ớờởỡợ ứừửữự ỳỵỷỹ"},
      {"ΑΒΓ ДЖЯ", "αβγ джя"},
      {"İ", "i"},                                // simple mapping: one character to one
      {"ß", "ß"},                                // already lower case
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, four bytes each
      {"A\xFF"
       "B",
       "a\xFF"
       "b"},  // a stray byte stays
      {"", ""},
  };
  for (auto [in, want] : cases) EXPECT_EQ(unicode::toLowerUnicode(in), want) << in;
}

// The compiled-in table against the Unicode Character Database that Debian ships. The file is
// not there under Wine, where the same table is compiled in.
TEST(UnicodeLower, TableMatchesUnicodeData) {
  std::ifstream in("/usr/share/unicode/UnicodeData.txt");
  if (!in) GTEST_SKIP() << "UnicodeData.txt not found";
  std::vector<char32_t> lower(0x110000);
  for (char32_t c = 0; c < 0x110000; ++c) lower[c] = c;
  int mapped = 0;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t semi; (semi = line.find(';', start)) != std::string::npos; start = semi + 1)
      f.push_back(line.substr(start, semi - start));
    if (f.size() < 14 || f[13].empty()) continue;
    lower[std::stoul(f[0], nullptr, 16)] = char32_t(std::stoul(f[13], nullptr, 16));
    ++mapped;
  }
  ASSERT_GT(mapped, 1000);
  for (char32_t c = 0; c < 0x110000; ++c)
    ASSERT_EQ(unicode::toLowerRune(c), lower[c]) << std::hex << uint32_t(c);
}

}  // namespace
