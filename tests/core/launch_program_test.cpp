#include "launch_program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "paths.h"
#include "platform.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

const std::string kHint = "Hãy giải nén lại.";

// The player is a file beside the launcher's executable, and nothing else: not a folder of its
// name, not a file of its name in the current folder when the launcher's own place is unknown.
TEST(PlayerProgram, OnlyAFileBesideTheLauncher) {
  tempDir dir;
  const std::string launcher = paths::join(platform::pathStyle(), {dir.str(), "quellmar"});
  const std::string player = paths::join(platform::pathStyle(), {dir.str(), "ruffle"});
  const auto missingIn = [](const std::string& folder) {
    return outcome::error::user("Không tìm thấy ruffle trong thư mục " + folder + ".\n" + kHint);
  };

  auto none = launch::playerBeside(launcher, "ruffle", kHint);
  ASSERT_TRUE(none.err);
  EXPECT_EQ(*none.err, missingIn(dir.str()));

  fs::create_directory(dir.path() / "ruffle");
  auto folder = launch::playerBeside(launcher, "ruffle", kHint);
  ASSERT_TRUE(folder.err);
  EXPECT_EQ(*folder.err, missingIn(dir.str()));

  fs::remove(dir.path() / "ruffle");
  writeAll(dir.path() / "ruffle", "a player");
  EXPECT_EQ(launch::playerBeside(launcher, "ruffle", kHint).value, std::optional(player));

  struct cwdBack {
    fs::path was = fs::current_path();
    ~cwdBack() { fs::current_path(was); }
  } back;
  fs::current_path(dir.path());
  auto unknown = launch::playerBeside("", "ruffle", kHint);
  ASSERT_TRUE(unknown.err);
  EXPECT_EQ(*unknown.err, missingIn("của Quellmar"));
}

}  // namespace
