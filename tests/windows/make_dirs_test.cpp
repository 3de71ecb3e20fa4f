// Creating a folder and its missing parents on the disk.
#include <windows.h>
// after windows.h, which it needs
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform.h"
#include "strconv.h"
#include "test_env.h"

using namespace win;

namespace {

bool isDirectory(const std::string& path) {
  DWORD attrs = GetFileAttributesW(widen(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(MakeDirs, CreatesMissingParentsAndFailsOnAFileInTheWay) {
  tempDir dir;
  const std::string base = dir.str();
  writeAll(dir.path() / "file", "x");
  struct row {
    std::string path;
    bool made;
  };
  const row rows[] = {
      {base + "\\a\\b\\c", true},      {base + "\\a\\b\\c", true},  // exists already
      {base + "/fwd/slashes", true},   {base + "\\mixed/sep\\x", true},
      {base + "\\trailing\\\\", true}, {base + "\\doubled\\\\sep", true},
      {base + "\\Thư mục\\mới", true}, {base + "\\file", false},
      {base + "\\file\\sub", false},   {base.substr(0, 3), true},  // the drive root
      {base.substr(0, 2) + "/", true}, {"", false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(static_cast<bool>(platform::makeDirs(r.path)), r.made) << r.path;
    EXPECT_EQ(isDirectory(r.path), r.made) << r.path;
  }
  EXPECT_EQ(readAll(dir.path() / "file"), "x");
}

// Between seeing that a level is missing and creating it, another caller may create it first.
TEST(MakeDirs, CallsRacingForTheSameFoldersAllSucceed) {
  tempDir dir;
  for (int round = 0; round < 20; ++round) {
    const std::string path = dir.str() + "\\r" + std::to_string(round) + "\\a\\b\\c";
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] { made += platform::makeDirs(path) ? 1 : 0; });
    for (auto& t : threads) t.join();
    EXPECT_EQ(made, 4) << path;
  }
}

}  // namespace
