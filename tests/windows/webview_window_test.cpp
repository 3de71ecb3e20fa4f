// The window component in this process, over the stand-in runtime beside windows_tests.exe.
#include "webview_window.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "strconv.h"
#include "test_env.h"

using namespace page;
using namespace win;

TEST(WebviewWindow, DispatchRunsEveryFunctionInCallOrderOnTheWindowThread) {
  tempDir data;
  auto w = webviewWindow::create({L"Quellmar dispatch", 400, 300, 1, widen(data.str())});
  ASSERT_TRUE(w);
  const DWORD windowThread = GetCurrentThreadId();
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::pair<int, int>> ran;  // touched on the window thread only
  int offThread = 0, nested = 0;

  std::thread feeder([&] {
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
      senders.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i)
          w->Dispatch([&, t, i] {
            if (GetCurrentThreadId() != windowThread) ++offThread;
            ran.emplace_back(t, i);
          });
      });
    for (auto& s : senders) s.join();
    // Queued from inside a queued function, then the end of the loop.
    w->Dispatch([&] {
      w->Dispatch([&] {
        ++nested;
        w->Terminate();
      });
    });
  });
  w->Run();
  feeder.join();

  EXPECT_EQ(offThread, 0);
  EXPECT_EQ(nested, 1);
  ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (auto [t, i] : ran) EXPECT_EQ(i, next[t]++) << "thread " << t;
}

TEST(WebviewWindow, ClosingTheWindowEndsTheLoop) {
  tempDir data;
  auto w = webviewWindow::create({L"Quellmar close", 400, 300, 1, widen(data.str())});
  ASSERT_TRUE(w);
  PostMessageW(w->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  w->Run();  // returns: the window is gone
  EXPECT_FALSE(IsWindow(w->hwnd()));
  w->Destroy();  // after the loop, with the window already gone: nothing more happens
  // A dispatch that comes too late is dropped, not run and not crashed on.
  bool ran = false;
  w->Dispatch([&] { ran = true; });
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_FALSE(ran);
}
