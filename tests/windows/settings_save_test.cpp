// Saving settings while another process briefly has the settings file open.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "settings.h"
#include "strconv.h"
#include "test_env.h"
#include "unique_handle.h"

using namespace settings;
using namespace win;

namespace {

// A reader without delete sharing, as another launcher starting up or a virus scanner has it,
// makes the replace fail until it closes the file: the save must wait that out, not be lost.
TEST(SettingsSave, LandsOnceABriefReaderClosesTheFile) {
  tempDir dir;
  scopedEnv appdata("APPDATA", dir.str());
  record before;
  before.server = "before:8080";
  save(before);
  ASSERT_EQ(load().server, "before:8080");

  kernelHandle reader(CreateFileW(widen(filePath()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(reader);
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    reader.reset();
  });
  record after = before;
  after.server = "after:8080";
  save(after);
  closer.join();
  EXPECT_EQ(load().server, "after:8080");
}

}  // namespace
