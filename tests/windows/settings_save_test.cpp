// Saving settings while another process briefly has the settings file open.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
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
  using clk = std::chrono::steady_clock;
  tempDir dir;
  scopedEnv appdata("APPDATA", dir.str());
  record before;
  before.server = "before:8080";
  save(before);
  ASSERT_EQ(load().server, "before:8080");

  // The save tries the replace for at least 200 ms after writing its file: a reader closed within
  // 150 ms of the save's start must not make it give up. A closer held up longer by a loaded
  // machine proves nothing either way, and the run is made again.
  for (int run = 0; run < 5; ++run) {
    kernelHandle reader(CreateFileW(widen(filePath()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader);
    const auto started = clk::now();
    clk::time_point closed;
    std::thread closer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      reader.reset();
      closed = clk::now();
    });
    record after = before;
    after.server = "after" + std::to_string(run) + ":8080";
    save(after);
    closer.join();
    if (closed - started > std::chrono::milliseconds(150)) continue;
    EXPECT_EQ(load().server, after.server);
    return;
  }
  FAIL() << "the reader was never closed in time";
}

}  // namespace
