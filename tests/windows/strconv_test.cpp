/*
 * Checks conversion between UTF-8 and UTF-16 both ways, malformed input included.
 */
#include "strconv.h"

#include <gtest/gtest.h>

using namespace win;

namespace {

TEST(Strconv, RoundTripsAndReplacesInvalidInput) {
  EXPECT_EQ(widen("Chơi ngay \xF0\x9F\x8E\xAE"), L"Chơi ngay \U0001F3AE");
  EXPECT_EQ(narrow(L"Đăng nhập"), "Đăng nhập");
  EXPECT_EQ(widen(""), L"");
  EXPECT_EQ(narrow(L""), "");
  // The literal is split because b is a hex digit and would extend the escape.
  EXPECT_EQ(widen("a\xFF"
                  "b"),
            L"a\xFFFD"
            L"b");
  EXPECT_EQ(narrow(std::wstring(L"a\xD800"
                                L"b")),
            "a\xEF\xBF\xBD"
            "b");
  // The explicit length keeps the text after the embedded null.
  EXPECT_EQ(widen(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

}  // namespace
