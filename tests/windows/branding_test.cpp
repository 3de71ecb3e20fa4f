// The finder, the branding calls and helper mode against real windows of the stand-in player.
#include <windows.h>
// after windows.h, which they need
#include <gtest/gtest.h>
#include <objbase.h>
#include <propidl.h>
#include <propsys.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "brand_game.h"
#include "game_windows.h"
#include "start_process.h"
#include "strconv.h"
#include "taskbar_identity.h"
#include "unique_handle.h"
#include "wait_for.h"
#include "wine_path.h"

namespace {

using namespace std::chrono_literals;
using namespace branding;
using namespace win;
using clk = std::chrono::steady_clock;

// The class of the helper window the player's windowing library makes for its event loop.
constexpr const wchar_t* kHelperClass = L"Winit Thread Event Target";

std::wstring winPath(const char* linuxPath) {
  return winePath(linuxPath);
}

std::vector<HWND> windowsOf(DWORD pid, const wchar_t* cls = nullptr) {
  struct ctx {
    DWORD pid;
    const wchar_t* cls;
    std::vector<HWND> found;
  } c{pid, cls, {}};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto& c = *reinterpret_cast<ctx*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        wchar_t name[64]{};
        GetClassNameW(w, name, 64);
        if (owner == c.pid && (!c.cls || std::wstring(name) == c.cls)) c.found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&c));
  return c.found;
}

// The stand-in player, run with a script; ended when the test is done with it.
class standin {
 public:
  explicit standin(const std::wstring& script) {
    std::wstring env;
    for (const wchar_t* e = GetEnvironmentStringsW(); *e; e += wcslen(e) + 1)
      if (std::wstring_view(e).rfind(L"QLM_STANDIN_", 0) != 0) env.append(e).push_back(L'\0');
    env += L"QLM_STANDIN_SCRIPT=" + script + L'\0' + L"QLM_STANDIN_MAX_MS=60000" + L'\0' + L'\0';
    auto started =
        startProcess(L"\"" + winPath(QLM_STANDIN_PLAYER_PATH) + L"\"", nullptr, env.data());
    process = std::move(started.process);
    pid = started.pid;
  }
  ~standin() { TerminateProcess(process.get(), 1); }

  // The first window of a class, waiting for it to exist (visible or not).
  HWND window(const wchar_t* cls) {
    HWND found = nullptr;
    waitFor([&] {
      auto ws = windowsOf(pid, cls);
      found = ws.empty() ? nullptr : ws[0];
      return found != nullptr;
    });
    if (!found) throw std::runtime_error("no stand-in window of that class");
    return found;
  }
  bool ended(DWORD ms = 0) { return WaitForSingleObject(process.get(), ms) == WAIT_OBJECT_0; }

  kernelHandle process;
  DWORD pid = 0;
};

bool contains(const std::vector<HWND>& v, HWND w) {
  return std::find(v.begin(), v.end(), w) != v.end();
}

// Left, top, right, bottom; all -1 when it cannot be read.
std::array<LONG, 4> rectOf(HWND w) {
  RECT r{};
  if (!GetWindowRect(w, &r)) return {-1, -1, -1, -1};
  return {r.left, r.top, r.right, r.bottom};
}

// Where the player's helper window stands from its start: at 0, 0 with the minimum window size.
std::array<LONG, 4> helperPlace() {
  return {0, 0, GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
}

std::wstring titleOf(HWND w) {
  wchar_t buf[512]{};
  GetWindowTextW(w, buf, 512);
  return buf;
}

// The visible message box of process `pid`, or none.
HWND messageBoxOf(DWORD pid) {
  for (HWND w : windowsOf(pid, L"#32770"))
    if (IsWindowVisible(w)) return w;
  return nullptr;
}

HICON makeIcon(int size, BYTE shade) {
  std::vector<BYTE> andMask(size * size / 8, 0), xorMask(size * size * 4, shade);
  return CreateIcon(nullptr, size, size, 1, 32, andMask.data(), xorMask.data());
}

TEST(GameWindows, ListsTheGameWindowOfThatProcessOnly) {
  standin a(L"window 640 480; dialog");
  standin b(L"window");
  HWND game = a.window(kGameWindowClass), dialog = a.window(L"QlmStandinDialog");
  HWND helper = a.window(kHelperClass);
  HWND other = b.window(kGameWindowClass);
  ASSERT_TRUE(waitFor([&] { return IsWindowVisible(dialog) && IsWindowVisible(other); }));
  // The player's helper window as the real one is: visible, unowned, with an area.
  EXPECT_TRUE(IsWindowVisible(helper));
  EXPECT_EQ(GetWindow(helper, GW_OWNER), nullptr);
  EXPECT_EQ(rectOf(helper), helperPlace());

  // Neither the helper window nor the owned dialog.
  EXPECT_EQ(gameWindows(a.pid), std::vector<HWND>{game});
  EXPECT_EQ(gameWindows(b.pid), std::vector<HWND>{other});
}

TEST(GameWindows, LeavesOutWindowsNoPlayerSeesAsTheGame) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kGameWindowClass;
  RegisterClassExW(&wc);
  const wchar_t* const game = kGameWindowClass;
  struct row {
    const wchar_t* cls;
    DWORD exStyle;
    bool visible;
    int w, h;
    bool listed;
  } rows[] = {
      {game, 0, true, 100, 100, true},
      {game, WS_EX_LAYERED, true, 100, 100, true},
      {game, WS_EX_TRANSPARENT, true, 100, 100, true},
      {game, WS_EX_NOACTIVATE, true, 100, 100, true},
      {game, WS_EX_LAYERED | WS_EX_TRANSPARENT, true, 100, 100, false},
      {game, WS_EX_TOOLWINDOW, true, 100, 100, false},
      {game, 0, true, 0, 0, false},
      {game, 0, true, 100, 0, false},
      {game, 0, true, 0, 100, false},
      {game, 0, false, 100, 100, false},
      // Windows the player did not make as game windows: a dialog, any other class.
      {L"#32770", 0, true, 100, 100, false},
      {L"STATIC", 0, true, 100, 100, false},
  };
  for (const row& c : rows) {
    HWND w = CreateWindowExW(c.exStyle, c.cls, L"Ruffle", WS_POPUP, 10, 10, c.w, c.h, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(w);
    // Not activated: under Wine, destroying the active window waits two seconds for the X server.
    if (c.visible) ShowWindow(w, SW_SHOWNA);
    EXPECT_EQ(contains(gameWindows(GetCurrentProcessId()), w), c.listed)
        << narrow(c.cls) << std::hex << ", ex style 0x" << c.exStyle << std::dec
        << (c.visible ? ", " : ", hidden, ") << c.w << " x " << c.h;
    DestroyWindow(w);
  }
}

// The player's own boxes are system message boxes without owner, visible, titled, with an area:
// its crash box with no game window shown, and its question while the game window is up.
TEST(GameWindows, NeverListsThePlayersMessageBoxes) {
  standin crashed(L"ruffle; open; panic");
  standin asking(L"ruffle; open; loaded; website");
  HWND game = asking.window(kGameWindowClass);
  HWND crashBox = nullptr, question = nullptr;
  ASSERT_TRUE(waitFor([&] {
    crashBox = messageBoxOf(crashed.pid);
    question = messageBoxOf(asking.pid);
    return crashBox && question;
  }));
  EXPECT_EQ(titleOf(crashBox), L"Ruffle");
  EXPECT_EQ(GetWindow(crashBox, GW_OWNER), nullptr);
  EXPECT_EQ(titleOf(question), L"Open website?");
  EXPECT_TRUE(gameWindows(crashed.pid).empty());
  EXPECT_EQ(gameWindows(asking.pid), std::vector<HWND>{game});
}

TEST(GameWindows, HiddenWindowIsListedFromTheFirstCallAfterItIsShown) {
  standin a(L"hidden; sleep 1500; show");
  HWND game = a.window(kGameWindowClass);
  std::vector<HWND> found = gameWindows(a.pid);
  ASSERT_FALSE(IsWindowVisible(game)) << "shown too early for this test";
  EXPECT_FALSE(contains(found, game));
  ASSERT_TRUE(waitFor([&] { return IsWindowVisible(game); }));
  EXPECT_TRUE(contains(gameWindows(a.pid), game));
}

TEST(GameWindows, EndedProcessHasNoWindows) {
  standin live(L"window");
  standin gone(L"exit 0");
  live.window(kGameWindowClass);
  ASSERT_TRUE(gone.ended(5000));
  EXPECT_FALSE(gameWindows(live.pid).empty());
  EXPECT_TRUE(gameWindows(gone.pid).empty());  // nothing carried over from the call before
  EXPECT_TRUE(gameWindows(0xFFFFFFF0).empty());
}

TEST(GameWindowsConcurrency, EachThreadGetsItsOwnCompleteList) {
  standin a(L"window; dialog"), b(L"window 300 200");
  a.window(L"QlmStandinDialog");
  b.window(kGameWindowClass);
  ASSERT_TRUE(
      waitFor([&] { return gameWindows(a.pid).size() == 1 && gameWindows(b.pid).size() == 1; }));
  auto asSet = [](std::vector<HWND> v) { return std::set<HWND>(v.begin(), v.end()); };
  const std::set<HWND> wantA = asSet(gameWindows(a.pid)), wantB = asSet(gameWindows(b.pid));
  std::atomic<int> wrong{0};
  auto hammer = [&](DWORD pid, const std::set<HWND>& want) {
    for (int i = 0; i < 300; ++i)
      if (asSet(gameWindows(pid)) != want) ++wrong;
  };
  std::thread t1(hammer, a.pid, std::cref(wantA)), t2(hammer, b.pid, std::cref(wantB));
  t1.join();
  t2.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(TaskbarIdentity, PropertyTextsInOrder) {
  struct row {
    std::string path;
    std::optional<std::wstring> command, icon;
  };
  const row rows[] = {
      {"C:\\Games\\Q\\Quellmar.exe", L"\"C:\\Games\\Q\\Quellmar.exe\"",
       L"C:\\Games\\Q\\Quellmar.exe,0"},
      {"", L"\"\"", L",0"},
      {"C:\\Trò chơi\\Q Q\\Quellmar.exe", L"\"C:\\Trò chơi\\Q Q\\Quellmar.exe\"",
       L"C:\\Trò chơi\\Q Q\\Quellmar.exe,0"},
      {std::string("C:\\a\0b.exe", 10), std::nullopt, std::nullopt},
  };
  const GUID set = {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}};
  for (const row& c : rows) {
    SCOPED_TRACE(c.path);
    std::vector<appIdProperty> p = appIdProperties(c.path);
    ASSERT_EQ(p.size(), 4u);
    for (auto& e : p) EXPECT_TRUE(IsEqualGUID(e.key.fmtid, set));
    EXPECT_EQ(p[0].key.pid, 5u);
    EXPECT_EQ(p[1].key.pid, 2u);
    EXPECT_EQ(p[2].key.pid, 4u);
    EXPECT_EQ(p[3].key.pid, 3u);
    EXPECT_EQ(p[0].value, L"Quellmar.Game");
    EXPECT_EQ(p[1].value, c.command);
    EXPECT_EQ(p[2].value, L"Quellmar");
    EXPECT_EQ(p[3].value, c.icon);
  }
}

// Records what is written; every SetValue and Commit fails, as a hostile store might.
class recordingStore : public IPropertyStore {
 public:
  std::vector<std::string> calls;
  ULONG refs = 1;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    calls.push_back("Release");
    return --refs;
  }
  HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY, PROPVARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT v) override {
    calls.push_back(std::to_string(key.pid) + "=" +
                    (v.vt == VT_LPWSTR ? narrow(v.pwszVal) : "vt" + std::to_string(v.vt)));
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Commit() override {
    calls.push_back("Commit");
    return E_FAIL;
  }
};

// The caller owns the store: writeAppID must leave its reference as it was.
TEST(TaskbarIdentity, WritesInOrderAndCommitsWhateverFailsKeepingTheCallersReference) {
  const std::pair<std::string, std::vector<std::string>> rows[] = {
      {"C:\\Games\\Q\\Quellmar.exe",
       {"5=Quellmar.Game", "2=\"C:\\Games\\Q\\Quellmar.exe\"", "4=Quellmar",
        "3=C:\\Games\\Q\\Quellmar.exe,0", "Commit"}},
      {std::string("C:\\a\0b.exe", 10), {"5=Quellmar.Game", "4=Quellmar", "Commit"}},
  };
  for (const auto& [path, want] : rows) {
    recordingStore store;
    writeAppID(&store, path);
    EXPECT_EQ(store.calls, want);
    EXPECT_EQ(store.refs, 1u);
  }
}

TEST(TaskbarIdentity, ReadBackFromTheWindowsPropertyStore) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  standin a(L"window");
  HWND game = a.window(kGameWindowClass);
  const std::string path = "C:\\Games\\Q Q\\Quellmar.exe";
  setWindowAppID(game, path);

  IPropertyStore* store = nullptr;
  HRESULT hr =
      SHGetPropertyStoreForWindow(game, IID_IPropertyStore, reinterpret_cast<void**>(&store));
  if (FAILED(hr) || !store) GTEST_SKIP() << "this system gives no property store for windows";
  for (const appIdProperty& p : appIdProperties(path)) {
    PROPVARIANT v{};
    HRESULT got = store->GetValue(p.key, &v);
    if (got == E_NOTIMPL) {  // Wine 8: a store that keeps nothing
      store->Release();
      GTEST_SKIP() << "this system's window property store cannot be read back";
    }
    ASSERT_EQ(got, S_OK);
    ASSERT_EQ(v.vt, VT_LPWSTR);
    EXPECT_EQ(std::wstring(v.pwszVal), *p.value);
    PropVariantClear(&v);
  }
  store->Release();
}

TEST(BrandGame, TitleAndIconCallsOnAWindowOfThisThread) {
  HWND w = CreateWindowExW(0, L"STATIC", std::wstring(300, L'x').c_str(), WS_POPUP, 0, 0, 10, 10,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  win32Windows ws(GetCurrentProcess(), GetCurrentProcessId(), "");
  EXPECT_EQ(ws.title(branding::windowId(w)), std::string(255, 'x'));  // the first 255 units
  ws.setTitle(branding::windowId(w));
  EXPECT_EQ(ws.title(branding::windowId(w)), "Quellmar");

  HICON bigIcon = makeIcon(32, 0x40), smallIcon = makeIcon(16, 0x80);
  EXPECT_EQ(ws.icon(branding::windowId(w), iconKind::bigIcon), branding::iconId(0));
  ws.setIcon(branding::windowId(w), iconKind::bigIcon, branding::iconId(bigIcon));
  ws.setIcon(windowId(w), iconKind::smallIcon, branding::iconId(smallIcon));
  EXPECT_EQ(ws.icon(windowId(w), iconKind::bigIcon), iconId(bigIcon));
  EXPECT_EQ(ws.icon(windowId(w), iconKind::smallIcon), iconId(smallIcon));
  DestroyWindow(w);
  DestroyIcon(bigIcon);
  DestroyIcon(smallIcon);
}

// Branding of the stand-in's windows on a thread of this process, with icons made here.
struct brandingRun {
  standin& game;
  HICON bigIcon = makeIcon(32, 0x40), smallIcon = makeIcon(16, 0x80);
  std::thread loop;
  std::atomic<bool> done{false};

  explicit brandingRun(standin& g) : game(g) {
    loop = std::thread([this] {
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      win32Windows ws(game.process.get(), game.pid, "C:\\Games\\Quellmar.exe");
      runBranding(ws, {branding::iconId(bigIcon), branding::iconId(smallIcon)});
      done = true;
    });
  }
  ~brandingRun() {
    TerminateProcess(game.process.get(), 1);
    loop.join();
    DestroyIcon(bigIcon);
    DestroyIcon(smallIcon);
  }
  // Icons as the stand-in last received them. They are only sent after the window answered
  // WM_GETICON, which Wine 8 refuses across processes: there the icons stay unverified.
  bool branded(HWND w) {
    if (titleOf(w) != L"Quellmar") return false;
    if (!iconsQueryable(w)) return true;
    return GetPropW(w, L"QlmStandinIconBig") == bigIcon &&
           GetPropW(w, L"QlmStandinIconSmall") == smallIcon;
  }
  static bool iconsQueryable(HWND w) {
    DWORD_PTR r = 0;
    return SendMessageTimeoutW(w, WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, 1000, &r) != 0;
  }
};

TEST(BrandGame, TitleIconsAndCentringAppliedAndKept) {
  standin a(L"window 800 600 5 5");
  HWND game = a.window(kGameWindowClass);
  brandingRun run(a);
  ASSERT_TRUE(waitFor([&] { return run.branded(game); }, 3000ms));
  if (!brandingRun::iconsQueryable(game))
    std::printf("note: WM_GETICON fails across processes here; icons not verified\n");

  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(game, MONITOR_DEFAULTTONEAREST), &mi);
  RECT r{};
  GetWindowRect(game, &r);
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.left, mi.rcWork.left + (mi.rcWork.right - mi.rcWork.left - 800) / 2);
  EXPECT_EQ(r.top,
            std::max(mi.rcWork.top,
                     mi.rcWork.top + (mi.rcWork.bottom - mi.rcWork.top - (r.bottom - r.top)) / 2));

  // The game takes its own title and icon back: the next passes restore both.
  HICON gameIcon = LoadIconW(nullptr, IDI_WARNING);
  SetWindowTextW(game, std::wstring(300, L'x').c_str());
  SendMessageW(game, WM_SETICON, ICON_BIG, LPARAM(gameIcon));
  EXPECT_FALSE(run.branded(game));
  EXPECT_TRUE(waitFor([&] { return run.branded(game); }, 2000ms));
}

TEST(BrandGame, PlayerHelperWindowIsLeftAlone) {
  standin a(L"window 800 600 5 5");
  HWND game = a.window(kGameWindowClass), helper = a.window(kHelperClass);
  brandingRun run(a);
  ASSERT_TRUE(waitFor([&] { return run.branded(game); }, 3000ms));
  std::this_thread::sleep_for(3 * branding::passWait);  // a few more passes
  EXPECT_EQ(titleOf(helper), L"");
  EXPECT_EQ(GetPropW(helper, L"QlmStandinIconBig"), nullptr);
  EXPECT_EQ(GetPropW(helper, L"QlmStandinIconSmall"), nullptr);
  EXPECT_EQ(rectOf(helper), helperPlace());
}

// The player's crash box is not the game: left as it is, then the player aborts once it is
// dismissed.
TEST(BrandGame, CrashBoxIsLeftAloneAndItsDismissalEndsThePlayer) {
  standin a(L"ruffle; open; panic");
  HWND box = nullptr;
  ASSERT_TRUE(waitFor([&] { return (box = messageBoxOf(a.pid)) != nullptr; }));
  const std::wstring title = titleOf(box);
  const auto place = rectOf(box);
  const HANDLE big = GetPropW(box, L"QlmStandinIconBig"),
               small = GetPropW(box, L"QlmStandinIconSmall");
  {
    brandingRun run(a);  // ends the player only if the box failed to
    std::this_thread::sleep_for(4 * branding::passWait);
    EXPECT_EQ(titleOf(box), title);
    EXPECT_EQ(title, L"Ruffle");
    EXPECT_EQ(rectOf(box), place);
    EXPECT_EQ(GetPropW(box, L"QlmStandinIconBig"), big);
    EXPECT_EQ(GetPropW(box, L"QlmStandinIconSmall"), small);
    EXPECT_FALSE(a.ended());
    PostMessageW(box, WM_COMMAND, IDNO, 0);
    ASSERT_TRUE(a.ended(5000));
  }
  DWORD code = 0;
  GetExitCodeProcess(a.process.get(), &code);
  EXPECT_EQ(code, 0xC0000409u);  // Rust's abort: STATUS_STACK_BUFFER_OVERRUN
}

TEST(BrandGame, LoopEndsSoonAfterTheGame) {
  standin a(L"window; sleep 1200; exit 0");
  a.window(kGameWindowClass);
  brandingRun run(a);
  ASSERT_TRUE(a.ended(10000));
  auto ended = clk::now();
  ASSERT_TRUE(waitFor([&] { return run.done.load(); }, 3000ms));
  EXPECT_LT(clk::now() - ended, 600ms);
}

// Only the game window, so the time of a pass is the time of its messages.
class gameWindowOnly : public win32Windows {
 public:
  gameWindowOnly(standin& s, HWND w) : win32Windows(s.process.get(), s.pid, ""), w_(w) {}
  std::vector<branding::windowId> windowsToBrand() override { return {branding::windowId(w_)}; }

 private:
  HWND w_;
};

TEST(BrandGame, HungWindowDelaysAPassByAboutASecondPerMessage) {
  standin a(L"window 800 600 5 5; sleep 300; hang 12000");
  HWND game = a.window(kGameWindowClass);
  std::this_thread::sleep_for(1000ms);  // now inside the hang
  gameWindowOnly ws(a, game);
  branding::state st;
  st.start = ws.now();
  HICON bigIcon = makeIcon(32, 0x40), smallIcon = makeIcon(16, 0x80);
  auto start = clk::now();
  // A move, the title and the icon messages: each message gives up after a second (Wine gives up
  // on the later ones at once), and the move must not wait for the hang to end.
  brandingPass(ws, st, {branding::iconId(bigIcon), branding::iconId(smallIcon)});
  auto took = clk::now() - start;
  EXPECT_GT(took, 900ms);
  EXPECT_LT(took, 4000ms);
  EXPECT_EQ(st.centredSize.count(branding::windowId(game)), 1u);
  DestroyIcon(bigIcon);
  DestroyIcon(smallIcon);
}

class helperProcess {
 public:
  explicit helperProcess(const std::wstring& pidText) {
    process = startProcess(L"\"" + winPath(QLM_EXE_PATH) + L"\" --game-window " + pidText).process;
  }
  ~helperProcess() { TerminateProcess(process.get(), 1); }
  bool ended(DWORD ms) { return WaitForSingleObject(process.get(), ms) == WAIT_OBJECT_0; }
  kernelHandle process;
};

TEST(HelperMode, BrandsTheGameAndEndsWithIt) {
  // The game runs until the test ends it: the helper is a program of its own, whose start may
  // take a while.
  standin a(L"window 800 600 5 5");
  HWND game = a.window(kGameWindowClass);
  helperProcess helper(std::to_wstring(a.pid));
  EXPECT_TRUE(waitFor([&] { return titleOf(game) == L"Quellmar"; }, 10s));
  EXPECT_FALSE(helper.ended(0));
  TerminateProcess(a.process.get(), 0);
  ASSERT_TRUE(a.ended(10000));
  auto ended = clk::now();
  EXPECT_TRUE(helper.ended(3000));
  EXPECT_LT(clk::now() - ended, 1000ms);
  DWORD code = 1;
  GetExitCodeProcess(helper.process.get(), &code);
  EXPECT_EQ(code, 0u);
}

TEST(HelperMode, EndsAtOnceForAProcessThatCannotBeOpened) {
  standin gone(L"exit 0");
  ASSERT_TRUE(gone.ended(5000));
  auto start = clk::now();
  helperProcess helper(std::to_wstring(gone.pid));
  EXPECT_TRUE(helper.ended(5000));
  EXPECT_LT(clk::now() - start, 3000ms);
}

}  // namespace
