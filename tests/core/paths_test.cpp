/*
 * Runs the path functions over tables of inputs and expected results. Most calls name the path
 * style explicitly, so Windows and POSIX rules are both checked on whichever system runs the
 * tests. Joining cleans a path up, while taking it apart keeps the separators as they were
 * written; the tables pin down that difference along with drive roots, network shares and empty
 * input.
 */
#include "paths.h"

#include <gtest/gtest.h>

#include "paths_machine.h"

namespace {

constexpr auto win = paths::style::windows;
constexpr auto posix = paths::style::posix;

TEST(Paths, JoinsTheWayTheSystemDoes) {
  struct joinCase {
    paths::style st;
    std::initializer_list<std::string_view> parts;
    const char* want;
  };
  // Empty parts are skipped, and nothing but empty parts gives "" rather than ".". A ".." removes
  // the folder before it, disappears at a root ("/.." with "x" is "/x"), and stays at the front of
  // a relative path. "/a//b/../c" with "d" loses the doubled slash and then "b", giving "/a/c/d".
  const joinCase cases[] = {
      {win,
       {"C:\\Users\\an\\AppData\\Roaming", "Quellmar"},
       "C:\\Users\\an\\AppData\\Roaming\\Quellmar"},
      {win,
       {"C:/Users/an/AppData/Roaming/", "Quellmar"},
       "C:\\Users\\an\\AppData\\Roaming\\Quellmar"},
      {win, {"", "Quellmar"}, "Quellmar"},
      {win, {"D:\\x\\.\\y\\..\\z", "config.json"}, "D:\\x\\z\\config.json"},
      {win, {"\\\\host\\share\\roaming", "Quellmar"}, "\\\\host\\share\\roaming\\Quellmar"},
      {win, {"..\\a", "b"}, "..\\a\\b"},
      {win, {"a\\..\\C:x", "y"}, ".\\C:x\\y"},  // not the drive C: once "a\.." is gone
      {win, {".\\/G:"}, ".\\G:"},
      {posix, {"/home/an/.config/", "Quellmar"}, "/home/an/.config/Quellmar"},
      {posix, {"/a//b/../c", "d"}, "/a/c/d"},
      {posix, {"a\\b", "c"}, "a\\b/c"},
      {posix, {"/..", "x"}, "/x"},
      {posix, {"", ""}, ""},
  };
  for (const joinCase& c : cases) EXPECT_EQ(paths::join(c.st, c.parts), c.want);
}

TEST(Paths, ParentBaseAndSplit) {
  struct pathCase {
    paths::style st;
    const char* path;
    const char* parent;
    const char* base;
  };
  // A root is its own parent, so code climbing upwards must stop when the path no longer changes.
  // A name without a separator has the parent "", not ".". The parent is cut out of the text
  // unnormalised: "C:/Games" keeps its forward slash.
  const pathCase cases[] = {
      {win, "C:\\Games\\launcher.exe", "C:\\Games", "launcher.exe"},
      {win, "C:\\launcher.exe", "C:\\", "launcher.exe"},
      {win, "C:\\", "C:\\", "C:"},
      {win, "C:", "C:", "C:"},
      {win, "C:/Games//", "C:/", "Games"},  // trailing separators ignored
      {win, "C:\\Games\\\\", "C:\\", "Games"},
      {win, "\\\\host\\share\\launcher.exe", "\\\\host\\share", "launcher.exe"},
      {win, "C:/Games/launcher.exe", "C:/Games", "launcher.exe"},
      {win, "a\\b/c", "a\\b", "c"},
      {win, "launcher.exe", "", "launcher.exe"},
      {win, "", "", ""},
      {posix, "/opt/launcher", "/opt", "launcher"},
      {posix, "/launcher", "/", "launcher"},
      {posix, "/", "/", ""},
      {posix, "//", "//", ""},
      {posix, "a\\b/c", "a\\b", "c"},  // "\" is an ordinary character
      {posix, "C:/x", "C:", "x"},      // and there are no drive roots
      {posix, "launcher", "", "launcher"},
  };
  for (const pathCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(paths::parent(c.st, c.path), c.parent);
    EXPECT_EQ(paths::base(c.st, c.path), c.base);
  }
  // Unlike parent, split leaves the separator on the folder part. In the POSIX case nothing
  // separates, so the whole text is the name.
  EXPECT_EQ(paths::split(win, "C:\\a/b"), std::make_pair(std::string("C:\\a/"), std::string("b")));
  EXPECT_EQ(paths::split(posix, "C:\\a"), std::make_pair(std::string(), std::string("C:\\a")));
}

TEST(Paths, AbsoluteOnlyWhenNeitherTheCurrentFolderNorDriveMatters) {
  struct absCase {
    paths::style st;
    const char* path;
    bool absolute;
  };
  // Windows needs a drive letter followed by a separator, or a host together with a share; either
  // slash will do. "C:" and "\\Users" each leave part of the location to the process's current
  // state.
  const absCase cases[] = {
      {win, "C:\\Users\\an", true},
      {win, "c:/Users", true},
      {win, "C:\\", true},
      {win, "\\\\host\\share", true},
      {win, "//host/share/x", true},
      {win, "C:", false},
      {win, "C:Users", false},  // relative to the drive's current folder
      {win, "\\Users", false},  // on the current drive
      {win, "\\\\host", false},
      {win, "Users\\an", false},
      {win, "", false},
      {posix, "/home/an", true},
      {posix, "/", true},
      {posix, "home/an", false},
      {posix, "./an", false},
      {posix, "~/x", false},
      {posix, "C:\\x", false},
      {posix, "", false},
  };
  for (const absCase& c : cases) EXPECT_EQ(paths::isAbsolute(c.st, c.path), c.absolute) << c.path;
}

TEST(Paths, BrowserDataDirFallsBackIntoSettingsFolder) {
  EXPECT_EQ(paths::browserDataDir("C:\\Users\\an\\AppData\\Local",
                                  "C:\\Users\\an\\AppData\\Roaming\\Quellmar"),
            "C:\\Users\\an\\AppData\\Local\\Quellmar\\WebView2");
  // Empty LOCALAPPDATA: settings folder, then the product folder a second time.
  EXPECT_EQ(paths::browserDataDir("", "C:\\Users\\an\\AppData\\Roaming\\Quellmar"),
            "C:\\Users\\an\\AppData\\Roaming\\Quellmar\\Quellmar\\WebView2");
  // The second argument "x" leaves no trace in the result: the settings folder counts only when
  // the first argument is empty.
  EXPECT_EQ(paths::browserDataDir("D:\\", "x"), "D:\\Quellmar\\WebView2");  // no doubled separator
}

}  // namespace
