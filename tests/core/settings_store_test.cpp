#include "settings_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace settings;

namespace {

// Threads update the settings at once while each save takes a while: the record the file ends
// with must be the one the store holds, not an older one whose save came late.
TEST(SettingsStoreConcurrency, FileEndsWithTheNewestRecord) {
  for (int round = 0; round < 20; ++round) {
    std::mutex mu;
    settings::record lastSaved;
    int saves = 0;
    settings::store store({}, [&](const record& c) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::lock_guard lock(mu);
      lastSaved = c;
      ++saves;
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t)
      writers.emplace_back([&store, t] {
        for (int i = 0; i < 10; ++i)
          store.update([&](record& c) { c.server = std::to_string(t) + ":" + std::to_string(i); });
      });
    for (auto& w : writers) w.join();
    ASSERT_GT(saves, 0);
    ASSERT_EQ(lastSaved, store.read()) << "round " << round;
  }
}

TEST(SettingsStore, UpdateGivesTheChangedRecordAndResetDoesNotSave) {
  int saves = 0;
  settings::store store({}, [&](const record&) { ++saves; });
  settings::record c;
  c.server = "gamehost:80";
  store.reset(c);
  EXPECT_EQ(saves, 0);
  settings::record changed = store.update([](record& s) { s.fullscreen = true; });
  EXPECT_EQ(changed.server, "gamehost:80");
  EXPECT_TRUE(changed.fullscreen);
  EXPECT_EQ(store.read(), changed);
  EXPECT_EQ(saves, 1);
}

}  // namespace
