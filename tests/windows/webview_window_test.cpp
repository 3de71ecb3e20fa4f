// The window component in this process, over the stand-in runtime beside windows_tests.exe: the
// browser contract under the page host, and the end of the loop when the window closes.
#include "webview_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "browser_contract.h"
#include "strconv.h"
#include "test_env.h"
#include "wait_for.h"

using namespace win;

namespace {

std::filesystem::path besideTests(const char* name) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::wstring(path, n)).parent_path() / name;
}

std::vector<std::string> standinLog() {
  std::vector<std::string> out;
  std::ifstream in(besideTests("standin-log.txt"), std::ios::binary);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool logged(const std::string& line) {
  auto log = standinLog();
  return std::find(log.begin(), log.end(), line) != log.end();
}

// The stand-in's script for the windows a test makes; removed with the stand-in's log at the end.
struct standinScript {
  explicit standinScript(const std::string& text) {
    std::filesystem::remove(besideTests("standin-log.txt"));
    std::ofstream(besideTests("standin-script.txt"), std::ios::binary) << text;
  }
  ~standinScript() {
    std::filesystem::remove(besideTests("standin-script.txt"));
    std::filesystem::remove(besideTests("standin-log.txt"));
  }
};

// Closes the boxes this process shows (the host's warnings) while it lives, and keeps their texts.
struct boxCloser {
  boxCloser()
      : thread_([this] {
          while (!stop_) {
            EnumWindows(
                [](HWND h, LPARAM lp) -> BOOL {
                  auto* self = reinterpret_cast<boxCloser*>(lp);
                  DWORD pid = 0;
                  GetWindowThreadProcessId(h, &pid);
                  wchar_t cls[16] = L"";
                  GetClassNameW(h, cls, 16);
                  if (pid == GetCurrentProcessId() && std::wstring(cls) == L"#32770" &&
                      IsWindowVisible(h)) {
                    std::lock_guard lock(self->mu_);
                    self->seen_++;
                    PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                 (LPARAM)GetDlgItem(h, IDOK));
                  }
                  return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  ~boxCloser() {
    stop_ = true;
    thread_.join();
  }
  std::mutex mu_;
  int seen_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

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
    void browserLost() override {}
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
    // Long enough that a busy machine still has most of it left once the window is made.
    script << "environment-delay 1500\n";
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
  EXPECT_GE(ready - ran, std::chrono::milliseconds(750));
  w->close();
}

namespace {

std::string callOf(int n, const std::string& method) {
  return "[\"qlmCall\"," + std::to_string(n) + ",\"" + method + "\",\"{}\"]";
}

// A window over the stand-in with the page host on it, its commands recorded; "quit" ends the
// loop, and so does a watchdog after 30 s.
struct hostedWindow {
  explicit hostedWindow(std::function<void(const std::string&)> onCall = nullptr)
      : onCall_(std::move(onCall)) {
    window = webviewWindow::create({L"Quellmar hosted", 400, 300, 1, widen(data.str()), {}, {}});
    if (!window) return;
    host = std::make_unique<page::host>(*window, [this](const std::string& m, std::string_view) {
      if (onCall_) onCall_(m);
      {
        std::lock_guard lock(mu);
        calls.push_back(m);
      }
      if (m == "quit") host->dispatch([this] { host->quit(); });
      return commands::reply(commands::result{{"echo", m}});
    });
  }
  // Binds, shows a page and runs the loop; false when the watchdog had to end it.
  bool run() {
    if (!host->bind() || !host->show("<p>hosted</p>")) return false;
    return runWatched(*host);
  }
  std::vector<std::string> recorded() {
    std::lock_guard lock(mu);
    return calls;
  }

  tempDir data;
  std::function<void(const std::string&)> onCall_;
  std::unique_ptr<webviewWindow> window;
  std::unique_ptr<page::host> host;
  std::mutex mu;
  std::vector<std::string> calls;
};

long countStarting(const std::string& prefix) {
  auto log = standinLog();
  return std::count_if(log.begin(), log.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

}  // namespace

// What the browser would do with its own keys and gestures is off, each where the runtime has the
// setting; the page keeps its editing and moving keys; the window and the browser are the page's
// colour from the start.
TEST(WebviewWindow, TheBrowsersOwnKeysAndFormMemoryAreOffAndItsBackgroundIsThePages) {
  const std::vector<std::string> browserKeys = {"ctrl+p", "ctrl+f",    "f3",         "f5",
                                                "ctrl+r", "ctrl+plus", "ctrl+minus", "ctrl+wheel",
                                                "pinch",  "swipe"};
  const std::vector<std::string> pageKeys = {"ctrl+c",    "ctrl+v", "ctrl+a", "tab",
                                             "shift+tab", "enter",  "space",  "left"};
  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "old runtime" : "current runtime");
    std::string script = old ? "old-runtime\ncomplete\n" : "complete\n";
    for (auto& k : browserKeys) script += "key " + k + "\n";
    for (auto& k : pageKeys) script += "key " + k + "\n";
    int quitCall = old ? 71 : 72;
    script += "message own " + callOf(quitCall, "quit") + "\n";
    standinScript s(script);
    hostedWindow w;
    ASSERT_TRUE(w.window);
    ASSERT_TRUE(w.run());
    for (auto& k : pageKeys) EXPECT_TRUE(logged("key " + k + " page")) << k;
    EXPECT_TRUE(logged("setting IsZoomControlEnabled 0"));
    EXPECT_TRUE(logged("setting IsStatusBarEnabled 0"));
    EXPECT_TRUE(logged("key ctrl+wheel page"));
    EXPECT_TRUE(logged("controller Quellmar hosted class-brush 4 11 39" +
                       std::string(old ? "" : " background 4 11 39 255")));
    if (old) {
      // Nothing later is asked of it, and nothing fails for it; a reload the keys still start
      // is cancelled, and the page stays.
      EXPECT_EQ(countStarting("setting "), 4);
      EXPECT_EQ(countStarting("background "), 0);
      EXPECT_TRUE(logged("key f5 reload cancelled"));
      EXPECT_FALSE(logged("key f5 reloaded"));
      continue;
    }
    for (auto& k : browserKeys) EXPECT_TRUE(logged("key " + k + " page")) << k;
    for (const char* off :
         {"AreBrowserAcceleratorKeysEnabled", "IsGeneralAutofillEnabled",
          "IsPasswordAutosaveEnabled", "IsPinchZoomEnabled", "IsSwipeNavigationEnabled",
          "AreDevToolsEnabled", "AreDefaultContextMenusEnabled"})
      EXPECT_TRUE(logged(std::string("setting ") + off + " 0")) << off;
    EXPECT_TRUE(logged("background 4 11 39 255"));
  }
}

// The window keeps the page's client area at the scale of the monitor it is on, where the system
// suggests, and the browser fills it.
TEST(WebviewWindow, AMonitorOfAnotherScaleGetsTheClientAreaAtItsScale) {
  standinScript s("complete\n");
  tempDir data;
  auto w = webviewWindow::create({L"Quellmar scale", 400, 300, 1, widen(data.str()), {}, {}});
  ASSERT_TRUE(w);
  auto lastBounds = [] {
    std::string last;
    for (auto& l : standinLog())
      if (l.rfind("bounds ", 0) == 0) last = l;
    return last;
  };
  for (UINT dpi : {144u, 120u, 96u}) {
    SCOPED_TRACE(dpi);
    RECT want{0, 0, static_cast<LONG>(400 * dpi / 96), static_cast<LONG>(300 * dpi / 96)};
    AdjustWindowRectExForDpi(&want, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    SIZE asked{};
    EXPECT_TRUE(
        SendMessageW(w->hwnd(), WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&asked)));
    EXPECT_EQ(asked.cx, want.right - want.left);
    EXPECT_EQ(asked.cy, want.bottom - want.top);
    RECT suggested{40, 30, 40 + asked.cx, 30 + asked.cy};
    SendMessageW(w->hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT r, c;
    GetWindowRect(w->hwnd(), &r);
    GetClientRect(w->hwnd(), &c);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, want.right - want.left);
    EXPECT_EQ(r.bottom - r.top, want.bottom - want.top);
    EXPECT_EQ(GetWindowLongW(w->hwnd(), GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
    EXPECT_EQ(lastBounds(),
              "bounds 0 0 " + std::to_string(c.right) + " " + std::to_string(c.bottom));
  }
  w->close();
}

// Whatever process of the browser ends, the same window shows the page again and its calls work:
// a page process that exited, a browser process that exited (every old object is dead: a new
// environment), a page that hangs (a new controller ends its process).
TEST(WebviewWindow, AnEndedBrowserProcessIsMadeAgainAndThePageShownAgain) {
  struct {
    const char* kind;
    long creations, controllers;
    int first;
  } cases[] = {
      {"render-exit", 1, 1, 81}, {"browser-exit", 2, 2, 84}, {"render-unresponsive", 1, 2, 87}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.kind);
    int n = c.first;
    standinScript s("complete\nmessage own " + callOf(n, "first") + "\nawait window.__qlm(" +
                    std::to_string(n) + ",\n" + c.kind + "\nnext\ncomplete\nmessage own " +
                    callOf(n + 1, "second") + "\nawait window.__qlm(" + std::to_string(n + 1) +
                    ",\nmessage own " + callOf(n + 2, "quit") + "\n");
    boxCloser boxes;
    hostedWindow w;
    ASSERT_TRUE(w.window);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.recorded(), (std::vector<std::string>{"first", "second", "quit"}));
    EXPECT_EQ(countStarting("create "), c.creations);
    EXPECT_EQ(countStarting("controller "), c.controllers);
    // The start script is in every browser, and the new one is set up like the first.
    EXPECT_EQ(countStarting("script "), c.controllers);
    EXPECT_EQ(countStarting("setting AreBrowserAcceleratorKeysEnabled 0"), c.controllers);
    EXPECT_EQ(countStarting("document "), 2);
  }
}

// The page numbers its calls from 1 in every document: a reply still on its way when the page's
// process ends must not answer the new document's call of the same number.
TEST(WebviewWindow, AReplyReachesOnlyTheDocumentThatMadeTheCall) {
  standinScript s("complete\nmessage own " + callOf(91, "slow") +
                  "\nrender-exit\nnext\ncomplete\nmessage own " + callOf(91, "fast") +
                  "\nawait window.__qlm(91,\nmessage own " + callOf(92, "quit") + "\n");
  std::atomic<bool> release{false}, slowDone{false};
  boxCloser boxes;
  hostedWindow w([&](const std::string& m) {
    if (m == "slow") {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      slowDone = true;
    }
    if (m == "fast") {
      // The old document's reply is sent first, and must be dropped.
      release = true;
      waitFor([&] { return slowDone.load(); });
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  ASSERT_TRUE(w.window);
  ASSERT_TRUE(w.run());
  std::vector<std::string> replies;
  for (auto& l : standinLog())
    if (l.rfind("eval window.__qlm(91,", 0) == 0) replies.push_back(l);
  EXPECT_EQ(replies, std::vector<std::string>{R"(eval window.__qlm(91,{"echo":"fast"}))"});
}
