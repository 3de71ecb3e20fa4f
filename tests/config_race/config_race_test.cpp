#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform.h"
#include "race_records.h"
#include "test_env.h"
#include "wait_for.h"

namespace {

namespace fs = std::filesystem;

// Saves for each writer: enough to overlap many times, few enough for a few seconds under Wine.
#ifdef _WIN32
constexpr int kSaves = 400;
#else
constexpr int kSaves = 500;
#endif

std::string describe(const outcome::of<std::string>& bytes) {
  if (!bytes) return "unreadable: " + bytes.err->text();
  return std::to_string(bytes.value->size()) + " bytes: " + bytes.value->substr(0, 40);
}

// Two launchers started at once both save their settings while a third reads them: every read
// finds one whole record, and the last save leaves one.
TEST(ConfigTwoLaunchers, SavingAtOnceNeverPublishesAPartialFile) {
  tempDir dir;
  scopedConfigHome home(dir.str());
  const fs::path sync = dir.path() / "sync";
  fs::create_directories(sync);
  const std::string want[] = {encode(raceRecord(0)), encode(raceRecord(1))};
  save(raceRecord(0));  // there is a file from the start
  ASSERT_EQ(readAll(settings::filePath()), want[0]);

  std::vector<childProcess> writers;
  for (int which : {0, 1})
    writers.emplace_back(
        QLM_WRITER_PATH,
        std::vector<std::string>{std::to_string(which), std::to_string(kSaves), sync.string()});
  ASSERT_TRUE(
      waitFor([&] { return fs::exists(sync / "ready.0") && fs::exists(sync / "ready.1"); }));
  std::atomic<bool> ended{false};
  int exitCodes[2] = {-1, -1};
  std::thread waiter([&] {
    for (int i = 0; i < 2; ++i) exitCodes[i] = writers[i].wait();
    ended = true;
  });
  const auto start = std::chrono::steady_clock::now();
  writeAll(sync / "go", "");

  int reads = 0;
  int bad = 0;
  std::string firstBad;
  while (!ended) {
    outcome::of<std::string> bytes =
        platform::readFile(settings::filePath(), settings::kFileMaxBytes);
    ++reads;
    if (bytes && (*bytes.value == want[0] || *bytes.value == want[1])) continue;
    if (bad++ == 0) firstBad = describe(bytes);
  }
  waiter.join();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  std::cout << "2 x " << kSaves << " saves in " << ms.count() << " ms, " << reads << " reads, "
            << bad << " not a whole record\n";

  EXPECT_EQ(exitCodes[0], 0);
  EXPECT_EQ(exitCodes[1], 0);
  EXPECT_EQ(bad, 0) << "first: " << firstBad;
  const std::string last = readAll(settings::filePath());
  EXPECT_TRUE(last == want[0] || last == want[1]) << describe(outcome::of<std::string>(last));
  // Saves that failed took their temporary files with them.
  for (const auto& e : fs::directory_iterator(fs::path(settings::filePath()).parent_path()))
    EXPECT_EQ(e.path().filename().string(), "config.json");
}

}  // namespace
