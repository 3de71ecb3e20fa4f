// The real Quellmar.exe under Wine, reaching the browser through Microsoft's loader beside it or,
// without the loader, through its own fallback: without a WebView2 runtime (the message box, in
// the bare prefix) and with the stand-in runtime registered (the window, the browser set-up and
// the page calls).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "layout.h"
#include "page.h"
#include "page_channel.h"
#include "start_process.h"
#include "strconv.h"
#include "test_env.h"
#include "unique_handle.h"
#include "wait_for.h"
#include "wine_path.h"

using namespace page;
using namespace layout;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace win;

namespace {

fs::path linuxPath(const char* p) {
  return winePath(p);
}

const std::string kMissing =
    "Máy tính chưa có Microsoft Edge WebView2 Runtime nên không mở được launcher.";
const std::string kFailed = "Không khởi tạo được Microsoft Edge WebView2 Runtime.";
const std::string kTail =
    "\n\nBấm OK để mở trang tải Microsoft Edge WebView2 Runtime (chọn Evergreen Bootstrapper), "
    "cài đặt rồi mở lại Quellmar.exe.";
const std::string kUnknown = "Lệnh không hợp lệ";

std::vector<std::string> lines(const fs::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p, std::ios::binary);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool has(const std::vector<std::string>& ls, const std::string& l) {
  return std::find(ls.begin(), ls.end(), l) != ls.end();
}

std::wstring className(HWND h) {
  wchar_t buf[64] = L"";
  GetClassNameW(h, buf, 64);
  return buf;
}

std::wstring windowText(HWND h) {
  wchar_t buf[1024] = L"";
  GetWindowTextW(h, buf, 1024);
  return buf;
}

// The top-level windows of a process with the given class.
std::vector<HWND> windowsOf(DWORD pid, const std::wstring& cls) {
  struct ctx {
    DWORD pid;
    std::wstring cls;
    std::vector<HWND> found;
  } c{pid, cls, {}};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<ctx*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == c->pid && className(h) == c->cls) c->found.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&c));
  return c.found;
}

// How the launcher reaches the runtime.
enum class runtimeAccess { loader, fallback };

// Quellmar.exe copied into a folder of its own, with Microsoft's loader unless the fallback is to
// be taken, the stand-in runtime's script, and settings folders beside it.
struct launcher {
  tempDir dir;
  fs::path exe = dir.path() / "Quellmar.exe";
  fs::path appData = dir.path() / "roaming";
  fs::path localAppData = dir.path() / "local";
  kernelHandle process;
  DWORD pid = 0;

  explicit launcher(runtimeAccess r = runtimeAccess::loader, const std::string& script = "") {
    fs::copy_file(linuxPath(QLM_EXE_PATH), exe);
    fs::create_directories(appData);
    fs::create_directories(localAppData);
    if (r == runtimeAccess::loader)
      fs::copy_file(linuxPath(QLM_WEBVIEW2_LOADER_PATH), dir.path() / "WebView2Loader.dll");
    writeAll(dir.path() / "standin-script.txt", script);
  }
  fs::path log() const { return dir.path() / "standin-log.txt"; }

  void start(const std::string& localAppDataValue) {
    scopedEnv a("APPDATA", narrow(appData.wstring()));
    scopedEnv l("LOCALAPPDATA", localAppDataValue);
    auto started = startProcess(L"\"" + exe.wstring() + L"\"", dir.path().wstring().c_str());
    process = std::move(started.process);
    pid = started.pid;
  }
  void start() { start(narrow(localAppData.wstring())); }

  // The exit code, or -1 when it did not end in time (it is then ended).
  long long waitExit(DWORD ms = 15000) {
    if (WaitForSingleObject(process.get(), ms) != WAIT_OBJECT_0) {
      TerminateProcess(process.get(), 99);
      return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code;
  }
  HWND window() {
    HWND w = nullptr;
    waitFor([&] {
      auto ws = windowsOf(pid, L"QuellmarWindow");
      w = ws.empty() ? nullptr : ws[0];
      return w != nullptr;
    });
    return w;
  }
  ~launcher() {
    if (process && WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0)
      TerminateProcess(process.get(), 99);
    if (process) WaitForSingleObject(process.get(), 5000);
  }
};

struct messageBoxSeen {
  HWND box = nullptr;
  std::wstring caption;
  std::string text;
  bool ok = false, cancel = false, icon = false;
};

messageBoxSeen findMessageBox(DWORD pid) {
  messageBoxSeen m;
  waitFor([&] {
    auto boxes = windowsOf(pid, L"#32770");
    m.box = boxes.empty() ? nullptr : boxes[0];
    // Found as soon as it exists; read only once it is filled in and shown.
    return m.box && IsWindowVisible(m.box) && GetDlgItem(m.box, IDOK);
  });
  if (!m.box) return m;
  m.caption = windowText(m.box);
  m.ok = GetDlgItem(m.box, IDOK) != nullptr;
  m.cancel = GetDlgItem(m.box, IDCANCEL) != nullptr;
  EnumChildWindows(
      m.box,
      [](HWND h, LPARAM lp) -> BOOL {
        auto* m = reinterpret_cast<messageBoxSeen*>(lp);
        if (className(h) != L"Static") return TRUE;
        if ((GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
          m->icon = true;
        else if (!windowText(h).empty())
          m->text = narrow(windowText(h));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&m));
  return m;
}

void press(HWND box, int id) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(box, id));
}

// Makes web addresses open through the stand-in's recorder for the life of the object.
class httpsRecorder {
 public:
  httpsRecorder() {
    fs::copy_file(linuxPath(QLM_STANDIN_PATH), dir_.path() / "recorder.dll");
    std::wstring cmd = L"C:\\windows\\system32\\rundll32.exe \"" +
                       (dir_.path() / "recorder.dll").wstring() + L"\",RecordOpened %1";
    for (const wchar_t* proto : {L"https", L"http"}) {
      std::wstring key = std::wstring(proto) + L"\\shell\\open\\command";
      HKEY k;
      if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &k, nullptr) != ERROR_SUCCESS)
        continue;
      wchar_t old[2048] = L"";
      DWORD size = sizeof old;
      if (RegQueryValueExW(k, nullptr, nullptr, nullptr, (BYTE*)old, &size) == ERROR_SUCCESS)
        saved_.push_back({key, old});
      RegSetValueExW(k, nullptr, 0, REG_SZ, (const BYTE*)cmd.c_str(),
                     (DWORD)((cmd.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(k);
    }
  }
  ~httpsRecorder() {
    for (auto& [key, value] : saved_)
      RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                      (DWORD)((value.size() + 1) * sizeof(wchar_t)));
  }
  std::vector<std::string> opened() const { return lines(dir_.path() / "standin-opened.txt"); }

 private:
  tempDir dir_;
  std::vector<std::pair<std::wstring, std::wstring>> saved_;
};

// The system DPI Wine gives processes started while the object lives.
class systemDpi {
 public:
  explicit systemDpi(DWORD dpi) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key_, nullptr);
    DWORD size = sizeof old_;
    had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, (BYTE*)&old_, &size) ==
           ERROR_SUCCESS;
    RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, (const BYTE*)&dpi, sizeof dpi);
  }
  ~systemDpi() {
    if (had_)
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, (const BYTE*)&old_, sizeof old_);
    else
      RegDeleteValueW(key_, L"LogPixels");
    RegCloseKey(key_);
  }

 private:
  HKEY key_ = nullptr;
  DWORD old_ = 0;
  bool had_ = false;
};

}  // namespace

// In the bare prefix: no runtime is registered, and neither the loader nor the fallback finds one.
TEST(NoRuntime, TheFirstBoxThroughLoaderOrFallbackAndOkOpensTheDownloadPage) {
  for (auto [r, button] : {std::pair{runtimeAccess::loader, IDOK},
                           {runtimeAccess::loader, IDCANCEL},
                           {runtimeAccess::fallback, IDOK}}) {
    SCOPED_TRACE(r == runtimeAccess::loader ? "loader" : "fallback");
    httpsRecorder recorder;
    launcher l(r);
    writeAll(l.dir.path() / "server.txt", "# ours\nplay.quellmar.test:8080\n");
    l.start();
    messageBoxSeen m = findMessageBox(l.pid);
    ASSERT_TRUE(m.box) << "no message box";
    EXPECT_EQ(m.caption, L"Quellmar");
    EXPECT_EQ(m.text, kMissing + kTail);
    EXPECT_TRUE(m.ok && m.cancel && m.icon);
    EXPECT_TRUE(windowsOf(l.pid, L"QuellmarWindow").empty());
    // The server file was applied and saved before the box.
    EXPECT_NE(readAll(l.appData / "Quellmar" / "config.json").find("play.quellmar.test:8080"),
              std::string::npos);
    press(m.box, button);
    EXPECT_EQ(l.waitExit(), 0);
    if (button == IDOK) {
      EXPECT_TRUE(waitFor([&] { return !recorder.opened().empty(); }, 10s));
      EXPECT_EQ(recorder.opened(),
                std::vector<std::string>{
                    "opened https://developer.microsoft.com/en-us/microsoft-edge/webview2/"});
    } else {
      std::this_thread::sleep_for(1s);  // time enough for a wrongly started handler
      EXPECT_TRUE(recorder.opened().empty());
    }
  }
}

TEST(LauncherWindow, RuntimeFailuresShowTheirBoxAndEndWithoutAWindow) {
  struct {
    const char* script;
    runtimeAccess r;
    long calls;  // into the runtime: once more after a failed creation
  } cases[] = {
      {"create-fails\n", runtimeAccess::loader, 2},
      {"environment-fails\n", runtimeAccess::loader, 2},
      {"controller-fails\n", runtimeAccess::loader, 1},
      {"environment-fails\n", runtimeAccess::fallback, 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + (c.r == runtimeAccess::loader ? "loader" : "fallback"));
    launcher l(c.r, c.script);
    writeAll(l.dir.path() / "server.txt", "play.quellmar.test:8080\n");
    l.start();
    messageBoxSeen m = findMessageBox(l.pid);
    ASSERT_TRUE(m.box);
    EXPECT_EQ(m.text, kFailed + kTail);
    // The settings are loaded beside the browser's creation, and saved before its box.
    EXPECT_NE(readAll(l.appData / "Quellmar" / "config.json").find("play.quellmar.test:8080"),
              std::string::npos);
    press(m.box, IDCANCEL);
    EXPECT_EQ(l.waitExit(), 0);
    EXPECT_TRUE(windowsOf(l.pid, L"QuellmarWindow").empty());
    auto log = lines(l.log());
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](auto& s) { return s.rfind("create ", 0) == 0; }),
        c.calls);
  }
}

TEST(LauncherWindow, PageCallsAreAnsweredOnlyFromTheLaunchersOwnDocument) {
  launcher l(runtimeAccess::loader,
             "message own [\"qlmCall\",1,\"nope\",\"{}\"]\n"  // sent while loading: held
             "complete\n"
             "message own [\"qlmCall\",2,\"Init\",\"{}\"]\n"
             "message own [\"qlmCall\",3,\"init\"]\n"
             "message own [\"qlmCall\",4.5,\"nope\",\"{}\"]\n"
             "message own [\"qlmCall\",5,7,\"{}\"]\n"
             "message own [\"qlmCall\",6,\"nope\",\"{}\",\"x\"]\n"
             "message https://evil.example/ [\"qlmCall\",7,\"nope\",\"{}\"]\n"
             "message own [\"other\",8,\"nope\",\"{}\"]\n"
             "message own {\"n\":9}\n"
             "navigate https://evil.example/\n"
             "frame https://evil.example/frame\n"
             "newwindow https://evil.example/popup\n"
             "message own [\"qlmCall\",10,\"nope\",\"{}\"]\n");
  l.start();
  HWND w = l.window();
  ASSERT_TRUE(w);
  auto evals = [&] {
    std::set<std::string> out;
    for (auto& s : lines(l.log()))
      if (s.rfind("eval ", 0) == 0) out.insert(s.substr(5));
    return out;
  };
  auto reply = [](int n, const std::string& msg) {
    return "window.__qlm(" + std::to_string(n) + ",{\"error\":\"" + msg + "\"})";
  };
  ASSERT_TRUE(waitFor([&] { return evals().size() >= 3; })) << readAll(l.log());
  std::this_thread::sleep_for(500ms);  // room for a reply that should not come
  EXPECT_EQ(evals(),
            (std::set<std::string>{reply(1, kUnknown), reply(2, kUnknown), reply(10, kUnknown)}));

  auto log = lines(l.log());
  EXPECT_FALSE(has(log, "document cancelled"));
  EXPECT_TRUE(has(log, "navigate https://evil.example/ cancelled"));
  EXPECT_TRUE(has(log, "frame https://evil.example/frame cancelled"));
  EXPECT_TRUE(has(log, "newwindow https://evil.example/popup handled"));

  PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close button
  EXPECT_EQ(l.waitExit(), 0);
}

// The loader and the fallback: the same call into the runtime, and the same browser set-up after
// it.
TEST(LauncherWindow, BrowserIsSetUpWithFolderSettingsScriptAndPage) {
  for (runtimeAccess r : {runtimeAccess::loader, runtimeAccess::fallback}) {
    SCOPED_TRACE(r == runtimeAccess::loader ? "loader" : "fallback");
    launcher l(r);
    l.start();
    HWND w = l.window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitFor([&] {
      return has(lines(l.log()), "document " + std::to_string(pageHTML().size()));
    })) << readAll(l.log());
    auto log = lines(l.log());
    EXPECT_TRUE(has(log, "create unknown=1 type=0 data=" +
                             narrow((l.localAppData / "Quellmar" / "WebView2").wstring()) +
                             " options=(none) handler=completed"))
        << readAll(l.log());
    // The window and the browser are the page's colour until it paints.
    EXPECT_TRUE(has(log, "controller Quellmar class-brush 4 11 39 background 4 11 39 255"));
    EXPECT_TRUE(has(log, "setting AreBrowserAcceleratorKeysEnabled 0"));
    EXPECT_TRUE(has(log, "setting AreDevToolsEnabled 0"));
    EXPECT_TRUE(has(log, "setting AreDefaultContextMenusEnabled 0"));
    EXPECT_TRUE(has(
        log, "script " + bindingScript("qlmCall", "var wv=window.chrome&&window.chrome.webview;")));
    EXPECT_EQ(readAll(l.dir.path() / "standin-document.html"), pageHTML());
    // The binding is in place before the page is handed over.
    auto at = [&](const std::string& prefix) {
      return std::find_if(log.begin(), log.end(),
                          [&](auto& s) { return s.rfind(prefix, 0) == 0; }) -
             log.begin();
    };
    EXPECT_LT(at("script "), at("document "));

    // Focus goes into the page each time the window becomes active, not when it stops being so.
    auto focusMoves = [&] {
      auto ls = lines(l.log());
      return std::count(ls.begin(), ls.end(), std::string("focus 0"));
    };
    // The window's own activation at its start moves the focus too, when the system gets to it:
    // once it is the foreground window only that activation's message can be pending, counted
    // once the count has stopped changing.
    ASSERT_TRUE(waitFor([&] { return GetForegroundWindow() == w; }));
    auto before = focusMoves();
    for (auto last = before - 1; last != before;) {
      last = before;
      std::this_thread::sleep_for(300ms);
      before = focusMoves();
    }
    EXPECT_GE(before, 1);
    SendMessageW(w, WM_ACTIVATE, WA_INACTIVE, 0);
    SendMessageW(w, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    SendMessageW(w, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(focusMoves(), before + 2);

    PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(l.waitExit(), 0);
  }
}

TEST(LauncherWindow, WithoutLocalAppDataTheBrowserFolderIsInsideTheSettingsFolder) {
  launcher l;
  l.start("");
  HWND w = l.window();
  ASSERT_TRUE(w);
  ASSERT_TRUE(waitFor([&] {
    auto log = lines(l.log());
    return std::any_of(log.begin(), log.end(), [](auto& s) { return s.rfind("create ", 0) == 0; });
  }));
  EXPECT_TRUE(
      has(lines(l.log()), "create unknown=1 type=0 data=" +
                              narrow((l.appData / "Quellmar" / "Quellmar" / "WebView2").wstring()) +
                              " options=(none) handler=completed"));
  PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(l.waitExit(), 0);
}

TEST(LauncherWindow, SizeStylePositionFollowTheSystemDpi) {
  SetProcessDPIAware();  // real pixels from GetWindowRect, whatever the DPI
  for (DWORD dpi : {96u, 120u, 144u}) {
    geometry::pixelSize client = scaledClientSize(static_cast<int>(dpi));
    // The system keeps a top-level window within the screen's tracking size: a 1410-pixel wide
    // window does not fit the test display's 1280 pixels, so at 144 DPI only the height is exact.
    bool widthFits = client.width + 2 * GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi) <
                     GetSystemMetrics(SM_CXSCREEN);
    launcher l;
    {
      systemDpi set(dpi);
      l.start();
      ASSERT_TRUE(waitFor([&] {
        return has(lines(l.log()), "document " + std::to_string(pageHTML().size()));
      })) << dpi;
    }
    HWND w = l.window();
    ASSERT_TRUE(w) << dpi;
    EXPECT_EQ(windowText(w), L"Quellmar");
    LONG style = GetWindowLongW(w, GWL_STYLE);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0) << dpi;
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
              WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX)
        << dpi;
    // Outer size of a sizable window with that client area, at the launcher's DPI.
    RECT want{0, 0, client.width, client.height};
    AdjustWindowRectExForDpi(&want, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    RECT r;
    GetWindowRect(w, &r);
    if (widthFits) {
      EXPECT_EQ(r.right - r.left, want.right - want.left) << dpi;
    }
    EXPECT_EQ(r.bottom - r.top, want.bottom - want.top) << dpi;
    // Centred by the W x H it was created with; the corner never moved.
    windowOrigin o =
        centredOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), client);
    EXPECT_EQ(r.left, o.x) << dpi;
    EXPECT_EQ(r.top, o.y) << dpi;
    // The window was made at its final size: the browser is fitted once, to the client area.
    RECT c;
    GetClientRect(w, &c);
    std::vector<std::string> bounds;
    for (auto& s : lines(l.log()))
      if (s.rfind("bounds ", 0) == 0) bounds.push_back(s);
    EXPECT_EQ(bounds, std::vector<std::string>{"bounds 0 0 " + std::to_string(c.right) + " " +
                                               std::to_string(c.bottom)})
        << dpi;
    PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(l.waitExit(), 0) << dpi;
  }
}

// A page that cannot be shown, or a browser that cannot be made again, is said in a box, and the
// launcher ends: it never sits there as an empty window.
TEST(LauncherWindow, APageThatCannotBeShownIsSaidAndTheLauncherEnds) {
  const std::string failed =
      "Không hiển thị được trang của launcher nên Quellmar sẽ đóng lại. Hãy mở lại Quellmar; nếu "
      "vẫn không được, hãy cài đặt lại Quellmar.";
  for (const char* script : {
           "script-fails\n",                            // the binding is refused
           "document-limit 1000\n",                     // the page is over the runtime's limit
           "recreate-fails\ncomplete\nbrowser-exit\n",  // the browser ends and cannot be remade
       }) {
    SCOPED_TRACE(script);
    launcher l(runtimeAccess::loader, script);
    l.start();
    messageBoxSeen m = findMessageBox(l.pid);
    ASSERT_TRUE(m.box) << readAll(l.log());
    EXPECT_EQ(m.caption, L"Quellmar");
    EXPECT_EQ(m.text, failed);
    for (HWND w : windowsOf(l.pid, L"QuellmarWindow")) EXPECT_FALSE(IsWindowVisible(w));
    press(m.box, IDOK);
    EXPECT_EQ(l.waitExit(), 1);
  }
}
