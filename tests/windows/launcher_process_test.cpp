// Runs the real Quellmar.exe and looks at how its process ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "start_process.h"
#include "strconv.h"
#include "unique_handle.h"
#include "wine_path.h"

using namespace win;

namespace {

// Starts the built launcher once for each odd --game-window value and checks that the process ends
// with code 0 in under five seconds. runLauncher does the start, the wait and the timing, and the
// test compares what it returns.
std::wstring exePath() {
  return winePath(QLM_EXE_PATH);
}

struct ended {
  DWORD code;
  std::chrono::milliseconds took;
};

ended runLauncher(const std::wstring& args) {
  auto start = std::chrono::steady_clock::now();
  kernelHandle process = startProcess(L"\"" + exePath() + L"\" " + args).process;
  // A launcher still running after 20 seconds is killed before the throw, so the code read below
  // comes from a process that has ended.
  if (WaitForSingleObject(process.get(), 20000) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    throw std::runtime_error("the launcher did not end");
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return {code, std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)};
}

TEST(LauncherProcess, HelperWithNothingToBrandEndsAtOnceWithCodeZero) {
  // The last value is 2^32 + 1, which would turn into 1 if it were cut to 32 bits.
  for (const wchar_t* args :
       {L"--game-window 0", L"--game-window -5", L"--game-window abc", L"--game-window \"12 \"",
        L"--game-window \"\"", L"--game-window 4294967297"}) {
    ended e = runLauncher(args);
    EXPECT_EQ(e.code, 0u) << narrow(args);
    EXPECT_LT(e.took.count(), 5000) << narrow(args);
  }
}

}  // namespace
