// The window component in this process, over the stand-in runtime beside windows_tests.exe: the
// browser contract under the page host, and the end of the loop when the window closes.
#include "webview_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "browser_contract.h"
#include "strconv.h"
#include "test_env.h"

using namespace win;

namespace {

std::filesystem::path besideTests(const char* name) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::wstring(path, n)).parent_path() / name;
}

// The contract's page as the stand-in's script, which it reads beside this program at each
// creation; the script and the stand-in's log are removed again when the test ends.
struct standinHarness {
  ~standinHarness() {
    std::filesystem::remove(besideTests("standin-script.txt"));
    std::filesystem::remove(besideTests("standin-log.txt"));
  }
  std::unique_ptr<page::browser> open(const std::vector<pageStep>& steps) {
    std::filesystem::remove(besideTests("standin-log.txt"));
    std::ofstream script(besideTests("standin-script.txt"), std::ios::binary);
    script << "complete\n";
    for (auto& s : steps) {
      if (s.what == pageStep::post) script << "message own " << s.text << "\n";
      if (s.what == pageStep::navigate) script << "navigate " << s.text << "\n";
      if (s.what == pageStep::await) script << "await " << s.text << "\n";
      if (s.what == pageStep::navigate) navigations.push_back(s.text);
    }
    script.close();
    windowThread = GetCurrentThreadId();
    return webviewWindow::create({L"Quellmar contract", 400, 300, 1, widen(data.str()), {}, {}});
  }
  std::string html() { return "<p>contract</p>"; }
  bool onWindowThread() { return GetCurrentThreadId() == windowThread; }
  bool stayed() {
    std::ifstream in(besideTests("standin-log.txt"), std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    for (auto& n : navigations)
      if (log.str().find("navigate " + n + " cancelled") == std::string::npos) return false;
    return log.str().find("document cancelled") == std::string::npos;
  }

  tempDir data;
  std::vector<std::string> navigations;
  DWORD windowThread = 0;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(WebviewWindow, BrowserContract, standinHarness);

TEST(WebviewWindow, ClosingTheWindowEndsTheLoop) {
  tempDir data;
  auto w = webviewWindow::create({L"Quellmar close", 400, 300, 1, widen(data.str()), {}, {}});
  ASSERT_TRUE(w);
  int woken = 0;
  struct counter : page::browserEvents {
    int& n;
    explicit counter(int& c) : n(c) {}
    bool navigationStarting(std::optional<uint64_t>) override { return false; }
    void navigationCompleted(std::optional<uint64_t>, bool, const std::string&) override {}
    void messageReceived(const std::string&, secret::text) override {}
    void pageProcessEnded() override {}
    void woken() override { ++n; }
  } events(woken);
  w->attach(&events);
  PostMessageW(w->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  w->run();  // returns: the window is gone
  EXPECT_FALSE(IsWindow(w->hwnd()));
  w->close();  // after the loop, with the window already gone: nothing more happens
  // A wake that comes too late is dropped, not run and not crashed on.
  w->wake();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(woken, 0);
  w->attach(nullptr);
}

TEST(WebviewWindow, WorkLeftForTheWaitRunsOnceWhileTheEnvironmentIsOnItsWay) {
  {
    std::ofstream script(besideTests("standin-script.txt"), std::ios::binary);
    script << "environment-delay 300\n";
  }
  tempDir data;
  int calls = 0;
  std::chrono::steady_clock::time_point ran;
  auto w = webviewWindow::create({L"Quellmar wait", 400, 300, 1, widen(data.str()), {}, [&] {
                                    ++calls;
                                    ran = std::chrono::steady_clock::now();
                                  }});
  auto ready = std::chrono::steady_clock::now();
  std::filesystem::remove(besideTests("standin-script.txt"));
  std::filesystem::remove(besideTests("standin-log.txt"));
  ASSERT_TRUE(w);
  EXPECT_EQ(calls, 1);
  // Done early in the wait, not once the browser was there.
  EXPECT_GE(ready - ran, std::chrono::milliseconds(150));
  w->close();
}
