/*
 * Checks cleanJoin against a table of parts and expected paths; the platform is an argument, so
 * the Windows and Linux rules are both tested in one build.
 */
#include "clean_path.h"

#include <gtest/gtest.h>

namespace {

TEST(CleanPath, JoinsTheWayTheSystemDoes) {
  struct joinCase {
    const char* platform;
    std::initializer_list<std::string_view> parts;
    const char* want;
  };
  // A backslash separates only on "windows"; on "linux" it is an ordinary character. A ".." at the
  // root disappears, one that starts a relative path stays, and empty parts add no separator.
  const joinCase cases[] = {
      {"windows", {"C:\\Users\\an\\AppData\\Roaming", "Quellmar"}, "C:\\Users\\an\\AppData\\Roaming\\Quellmar"},
      {"windows", {"C:/Users/an/AppData/Roaming/", "Quellmar"}, "C:\\Users\\an\\AppData\\Roaming\\Quellmar"},
      {"windows", {"", "Quellmar"}, "Quellmar"},
      {"windows", {"D:\\x\\.\\y\\..\\z", "config.json"}, "D:\\x\\z\\config.json"},
      {"windows", {"\\\\host\\share\\roaming", "Quellmar"}, "\\\\host\\share\\roaming\\Quellmar"},
      {"windows", {"..\\a", "b"}, "..\\a\\b"},
      {"linux", {"/home/an/.config/", "Quellmar"}, "/home/an/.config/Quellmar"},
      {"linux", {"/a//b/../c", "d"}, "/a/c/d"},
      {"linux", {"a\\b", "c"}, "a\\b/c"},
      {"linux", {"/..", "x"}, "/x"},
      {"linux", {"", ""}, ""},
  };
  for (const joinCase& c : cases) EXPECT_EQ(cleanJoin(c.platform, c.parts), c.want);
}

}  // namespace
