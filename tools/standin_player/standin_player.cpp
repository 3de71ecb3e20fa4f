// A stand-in for the game player program, for Windows tests of the launch and the branding.
//
// At start it records the arguments it received and makes the helper window that the real
// player's windowing library makes, the same way (visible, at 0, 0, the system's minimum window
// size, layered, click-through, a tool window, of winit's class "Winit Thread Event Target"), then
// plays a small script. Its game windows are of winit's class "Window Class". Environment:
//   QLM_STANDIN_ARGS    file to write {"pid","program","cwd","commandLine","args":[...]} into, as
//                       UTF-8 JSON (written to a side file and renamed, so a reader never sees
//                       half)
//   QLM_STANDIN_SCRIPT  steps separated by new lines or ';' (a file when it starts with '@')
//   QLM_STANDIN_MAX_MS  life limit in ms (default 90000): a test that forgets the player must not
//                       leave it running; the player then exits with code 0x5EEDD1ED
// Steps:
//   out TEXT | err TEXT       a line to standard output / standard error
//   lines N                   N lines "line 1" .. "line N" to standard output
//   sleep MS                  wait, still answering window messages
//   hang MS                   wait without answering messages (the windows stop responding)
//   window [W H [X Y]]        the game window, visible (default 800 x 600 at 5, 5), title "Ruffle"
//   hidden [W H [X Y]]        the game window, made hidden
//   show | hide               show or hide the game window
//   dialog                    a visible dialog owned by the game window
//   title TEXT                set the game window's title
//   icons                     set the game window's big and small icons to two system icons
//   size W H | move X Y       resize or move the game window
//   maximize | minimize | restore
//   exit CODE                 end with CODE (decimal or 0x hex)
//   crash                     write through a null pointer (access violation, 0xC0000005)
// Steps that do what Ruffle 0.5.0 (and its 2026 head, the same in these places) does:
//   ruffle                    the game window as Ruffle makes it: hidden, titled "Ruffle", only a
//                             small icon
//   open                      retitled "Ruffle - <file name of the movie>", still hidden
//   loaded                    the movie has loaded: sized to --width x --height while hidden,
//                             then shown
//   unloaded                  fetching the movie failed with 404: Ruffle's "Async error" line to
//                             standard output, coloured unless NO_COLOR is set and not empty; the
//                             window stays hidden and the player does not end
//   panic [TEXT]              a panic: Rust's report on standard error, Ruffle's crash box (an
//                             unowned message box titled "Ruffle"), and when it is dismissed the
//                             abort of Rust's release builds (exit code 0xC0000409)
//   website                   the unowned "Open website?" box, until it is dismissed
//   nodraw BACKEND,...        when the backend it was started with (the value of --graphics;
//                             "default" without it) is one of these, it cannot create its renderer:
//                             the panic of a machine without that backend (as `panic` with its
//                             default text, crash box and abort); otherwise nothing
//   chaos SEED FILE           plays one of the real player's fates, chosen from SEED and the number
//                             of starts FILE already lists, and appends "<n> <pid> <fate>" to it:
//                             shown then exits after a while (shows-exits), shown and stays
//                             (stays), the movie never loads (unloaded), clap rejects an argument
//                             (rejected: its report, exit 2), a panic of its own with its crash box
//                             (panic), a show after up to 40 s (slow-show), the renderer cannot be
//                             made with the backend it was told (nodraw), a crash (crash)
// When the script ends the player keeps running until its game window is closed. Every window of
// the player keeps the icons it was last sent (WM_SETICON) in the properties "QlmStandinIconBig"
// and "QlmStandinIconSmall".
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

HWND gameWnd = nullptr;

// The classes winit 0.30.13 gives its windows: every window Ruffle makes
// (src/platform_impl/windows/mod.rs:51, the default of `class_name`, which Ruffle leaves as it is)
// and the helper window of its event loop (src/platform_impl/windows/event_loop.rs:905).
constexpr const wchar_t* kGameClass = L"Window Class";
constexpr const wchar_t* kHelperClass = L"Winit Thread Event Target";

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring envVar(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring v(n, L'\0');
  n = GetEnvironmentVariableW(name, v.data(), n);
  v.resize(n);
  return v;
}

std::string jsonText(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += char(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      o += buf;
    } else {
      o += char(c);
    }
  }
  return o + "\"";
}

void recordArguments() {
  std::wstring file = envVar(L"QLM_STANDIN_ARGS");
  if (file.empty()) return;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  wchar_t cwd[MAX_PATH * 4]{};
  GetCurrentDirectoryW(DWORD(std::size(cwd)), cwd);
  std::string j = "{\"pid\":" + std::to_string(GetCurrentProcessId()) +
                  ",\"program\":" + jsonText(argc > 0 ? utf8(argv[0]) : "") +
                  ",\"cwd\":" + jsonText(utf8(cwd)) +
                  ",\"commandLine\":" + jsonText(utf8(GetCommandLineW())) + ",\"args\":[";
  for (int i = 1; i < argc; ++i) j += (i > 1 ? "," : "") + jsonText(utf8(argv[i]));
  j += "]}\n";
  if (argv) LocalFree(argv);
  std::wstring part = file + L".part";
  HANDLE h = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  WriteFile(h, j.data(), DWORD(j.size()), &done, nullptr);
  CloseHandle(h);
  MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void writeLine(DWORD which, const std::wstring& text) {
  HANDLE h = GetStdHandle(which);
  if (!h || h == INVALID_HANDLE_VALUE) return;
  std::string s = utf8(text) + "\n";
  DWORD done = 0;
  WriteFile(h, s.data(), DWORD(s.size()), &done, nullptr);
}

// Wine answers WM_GETICON from another process with 0, so the icons last given to a window are
// kept where any process can read them.
void keepIcon(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETICON)
    SetPropW(w, wp == ICON_BIG ? L"QlmStandinIconBig" : L"QlmStandinIconSmall", HANDLE(lp));
}

// The system's message boxes get the same: each is subclassed as it is made.
LRESULT CALLBACK boxProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  keepIcon(w, msg, wp, lp);
  return CallWindowProcW(reinterpret_cast<WNDPROC>(GetPropW(w, L"QlmStandinProc")), w, msg, wp, lp);
}

LRESULT CALLBACK onCreate(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    auto w = reinterpret_cast<HWND>(wp);
    wchar_t cls[16]{};
    GetClassNameW(w, cls, 16);
    if (std::wstring(cls) == L"#32770")
      SetPropW(w, L"QlmStandinProc", HANDLE(SetWindowLongPtrW(w, GWLP_WNDPROC, LONG_PTR(boxProc))));
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK gameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  keepIcon(w, msg, wp, lp);
  if (msg == WM_DESTROY && w == gameWnd) {
    gameWnd = nullptr;
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

void registerClasses() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = gameProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kGameClass;
  RegisterClassExW(&wc);
  wc.lpszClassName = kHelperClass;
  RegisterClassExW(&wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"QlmStandinDialog";
  RegisterClassExW(&wc);
}

// The real player's windowing library makes this at once, before any game window, with exactly
// these calls. Made overlapped with no size, it gets the system's minimum window size
// (SM_CXMIN x SM_CYMIN) and keeps it as a popup: a visible window of the player with an area,
// which only its class and its extended styles tell apart from a game window.
void makeHelperWindow() {
  HWND w = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_LAYERED | WS_EX_TOOLWINDOW,
                           kHelperClass, nullptr, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(w, GWL_STYLE, WS_VISIBLE | WS_POPUP);
}

void pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) ExitProcess(DWORD(m.wParam));
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void sleepPumping(DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    pump();
    ULONGLONG now = GetTickCount64();
    if (now >= end) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_ALLINPUT);
  }
}

long number(const std::wstring& s, long fallback) {
  if (s.empty()) return fallback;
  return long(std::wcstoul(s.c_str(), nullptr, 0));
}

std::vector<std::wstring> words(const std::wstring& s) {
  std::vector<std::wstring> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == L' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != L' ') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

void makeGameWindow(const std::vector<std::wstring>& a, bool visible) {
  int w = a.size() > 1 ? int(number(a[1], 800)) : 800;
  int h = a.size() > 2 ? int(number(a[2], 600)) : 600;
  int x = a.size() > 3 ? int(number(a[3], 5)) : 5;
  int y = a.size() > 4 ? int(number(a[4], 5)) : 5;
  gameWnd =
      CreateWindowExW(0, kGameClass, L"Ruffle", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), x,
                      y, w, h, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

std::vector<std::wstring> arguments() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> out;
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  if (argv) LocalFree(argv);
  return out;
}

// The number after the option `name` among the arguments, or `fallback`.
long option(const std::vector<std::wstring>& args, const wchar_t* name, long fallback) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) return number(args[i + 1], fallback);
  return fallback;
}

// The backend Ruffle was told to draw with (desktop/src/cli.rs `--graphics`), "default" without.
std::wstring graphicsBackend() {
  std::vector<std::wstring> args = arguments();
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == L"--graphics" || args[i] == L"-g") return args[i + 1];
  return L"default";
}

int hexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The movie's name as Ruffle puts it in the title: the last segment of the address's path,
// percent-decoded (frontend-utils/src/lib.rs:16-23, url_to_readable_name). The movie is the last
// argument.
std::wstring movieName(const std::vector<std::wstring>& args) {
  if (args.empty()) return {};
  std::wstring url = args.back();
  url = url.substr(0, url.find_first_of(L"?#"));
  std::wstring segment = url.substr(url.find_last_of(L'/') + 1);
  std::string bytes = utf8(segment), decoded;
  for (size_t i = 0; i < bytes.size(); ++i) {
    int hi = i + 2 < bytes.size() ? hexDigit(bytes[i + 1]) : -1;
    int lo = hi >= 0 ? hexDigit(bytes[i + 2]) : -1;
    if (bytes[i] == '%' && lo >= 0) {
      decoded += char(hi * 16 + lo);
      i += 2;
    } else {
      decoded += bytes[i];
    }
  }
  std::wstring w(decoded.size(), L'\0');
  w.resize(MultiByteToWideChar(CP_UTF8, 0, decoded.data(), int(decoded.size()), w.data(),
                               int(w.size())));
  return w;
}

void setClientSize(HWND w, int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrW(w, GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongPtrW(w, GWL_EXSTYLE)));
  SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Ruffle's window (desktop/src/app.rs:464-488): hidden, titled "Ruffle", with a window icon and
// no taskbar icon. winit 0.30.13 makes it with the styles of
// src/platform_impl/windows/window_state.rs:256-313 at the system's default place, sets the
// window icon as the small icon only (window.rs:887-889, 1250-1251) and gives it a client area of
// 800 x 600 (window.rs:1266-1273).
void makeRuffleWindow() {
  gameWnd =
      CreateWindowExW(WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW, kGameClass, L"Ruffle",
                      WS_CAPTION | WS_BORDER | WS_CLIPSIBLINGS | WS_SYSMENU | WS_SIZEBOX |
                          WS_MAXIMIZEBOX | WS_MINIMIZEBOX,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                      GetModuleHandleW(nullptr), nullptr);
  SendMessageW(gameWnd, WM_SETICON, ICON_SMALL, LPARAM(LoadIconW(nullptr, IDI_APPLICATION)));
  setClientSize(gameWnd, 800, 600);
}

// Once the movie's header has loaded (desktop/src/app.rs:255-339, on_metadata): the client area
// takes --width x --height while the window is still hidden, then the window is shown. winit shows
// it with SW_SHOW (window_state.rs:327-336).
void movieLoaded() {
  std::vector<std::wstring> args = arguments();
  long width = option(args, L"--width", 0), height = option(args, L"--height", 0);
  if (width > 0 && height > 0) setClientSize(gameWnd, int(width), int(height));
  ShowWindow(gameWnd, SW_SHOW);
}

void writeBytes(DWORD which, const std::string& bytes) {
  HANDLE h = GetStdHandle(which);
  if (!h || h == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr);
}

// What Ruffle logs when fetching its movie fails with 404. core/src/loader.rs:935-941
// (load_root_movie) queues a dialog inside the still hidden window and ends the load with the
// fetch's error, formatted at loader.rs:176 from frontend-utils/src/backends/navigator.rs:263-268;
// the executor logs it (desktop/src/player.rs:546) on standard output (desktop/src/main.rs:167,
// 177) in the default format of tracing-subscriber 0.3.23 (src/fmt/format/mod.rs:928-1046, the
// time as src/fmt/time/datetime.rs:223-243 writes it), coloured unless NO_COLOR is set and not
// empty (src/fmt/fmt_layer.rs:743). Nothing else happens: the window is never shown and the
// player does not end.
void movieNotLoaded() {
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  SYSTEMTIME t{};
  FileTimeToSystemTime(&ft, &t);
  const ULONGLONG ticks = ULONGLONG(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;  // 100 ns
  const auto micros = unsigned(ticks / 10 % 1000000);
  char time[40];
  std::snprintf(time, sizeof time, "%04u-%02u-%02uT%02u:%02u:%02u.%06uZ", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, micros);
  const std::string message =
      "Async error: HTTP Status is not OK: Got 404 Not Found status: 404 redirected: false "
      "length: 0";
  const bool colour = envVar(L"NO_COLOR").empty();
  const std::string dim = colour ? "\x1b[2m" : "", red = colour ? "\x1b[31m" : "",
                    reset = colour ? "\x1b[0m" : "";
  writeBytes(STD_OUTPUT_HANDLE, dim + time + reset + " " + red + "ERROR" + reset + " " + dim +
                                    "ruffle_desktop::player" + reset + dim + ":" + reset + " " +
                                    message + "\n");
}

// The abort of Rust's panic runtime on Windows, which Ruffle's release builds use
// (Cargo.toml:154-155 panic = "abort"; the "dist" profile inherits it):
// __fastfail(FAST_FAIL_FATAL_APP_EXIT), which ends the process with STATUS_STACK_BUFFER_OVERRUN
// without running its handlers. Not the C runtime's abort, whose exit code would be 3.
[[noreturn]] void rustAbort() {
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("int $0x29" : : "c"(7));
#endif
  TerminateProcess(GetCurrentProcess(), 0xC0000409);
  ExitProcess(0xC0000409);
}

// A panic in Ruffle: Rust's default hook reports it on standard error, then Ruffle's hook shows
// its crash box and returns, and the panic aborts (desktop/src/main.rs:142-147, 77-99). The box is
// rfd 0.17.2's message dialog without a parent, which Ruffle builds without rfd's
// "common-controls-v6" (Cargo.toml:86): MessageBoxW with no owner, MB_ICONERROR | MB_YESNO
// (src/backend/win_cid/message_dialog.rs:40-64, 204-212). Pressing Yes also opens a browser in
// Ruffle; here both answers only abort. The default text is the common case, the panic of
// desktop/src/app.rs:494-502 on a machine without a graphics backend.
void panicLikeRuffle(std::wstring message) {
  if (message.empty())
    message =
        L"GUI controller should be created: No compatible graphics backends of any kind were "
        L"available";
  // Rust's default hook (library/std/src/panicking.rs, default_hook), as current releases write
  // it; `expect` reports the place of its call.
  writeBytes(STD_ERROR_HANDLE, "\nthread 'main' (" + std::to_string(GetCurrentThreadId()) +
                                   ") panicked at desktop\\src\\app.rs:502:14:\n" + utf8(message) +
                                   "\nnote: run with `RUST_BACKTRACE=1` environment variable to "
                                   "display a backtrace\n");
  std::wstring text = L"Ruffle has encountered a fatal error, this is a bug.\n\n" + message +
                      L"\n\nPlease report this to us so that we can fix it. Thank you!\n"
                      L"Pressing Yes will open a browser window.";
  MessageBoxW(nullptr, text.c_str(), L"Ruffle", MB_ICONERROR | MB_YESNO);
  rustAbort();
}

// Ruffle's question before it opens a website for a movie (desktop/src/backends/ui.rs:250-257):
// the same kind of unowned box, here for a made-up address.
void websiteQuestion() {
  MessageBoxW(nullptr, L"The SWF file wants to open the website https://example.org/",
              L"Open website?", MB_ICONINFORMATION | MB_OKCANCEL);
}

// splitmix64: a well-spread number for each (seed, start).
uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The fates of `chaos`, with their weights and scripts.
std::pair<std::wstring, std::wstring> chaosFate(uint64_t seed, uint64_t n) {
  uint64_t r = mix(seed * 0x100000001b3ULL + n);
  auto next = [&r](long lo, long hi) {
    r = mix(r);
    return std::to_wstring(lo + long(r % uint64_t(hi - lo + 1)));
  };
  struct fate {
    const wchar_t* name;
    int weight;
  };
  const fate fates[] = {{L"shows-exits", 24}, {L"stays", 14}, {L"unloaded", 16},
                        {L"rejected", 8},     {L"panic", 8},  {L"slow-show", 16},
                        {L"nodraw", 8},       {L"crash", 6}};
  int total = 0;
  for (const fate& f : fates) total += f.weight;
  r = mix(r);
  int pick = int(r % uint64_t(total));
  std::wstring name;
  for (const fate& f : fates) {
    if (pick < f.weight) {
      name = f.name;
      break;
    }
    pick -= f.weight;
  }
  // Ruffle's window is shown once its movie has loaded, a few hundred milliseconds in.
  const std::wstring load = L"ruffle;open;sleep " + next(100, 1500) + L";loaded";
  std::wstring script;
  if (name == L"shows-exits")
    script = load + L";sleep " + next(3000, 60000) + L";exit 0";
  else if (name == L"stays")
    script = load;
  else if (name == L"unloaded")
    // The movie's download may fail at once or after a long wait, past the launcher's deadline.
    script = L"ruffle;open;sleep " + next(100, 45000) + L";unloaded";
  else if (name == L"rejected")
    script =
        L"err error: unexpected argument '--load-behavior' found;err ;err Usage: ruffle.exe "
        L"[OPTIONS] [FILE];err ;err For more information, try '--help'.;exit 2";
  else if (name == L"panic")
    script =
        L"ruffle;sleep " + next(100, 2000) + L";panic called `Option::unwrap()` on a `None` value";
  else if (name == L"slow-show")
    script = L"ruffle;open;sleep " + next(3000, 40000) + L";loaded";
  else if (name == L"nodraw")
    script = L"nodraw default,dx12;" + load;
  else
    script = L"ruffle;sleep " + next(100, 5000) + L";crash";
  return {name, script};
}

void runScript(const std::wstring& s);

// `chaos SEED FILE`: the start's number is the count of lines in FILE, which is locked meanwhile.
void chaos(const std::vector<std::wstring>& a) {
  uint64_t seed = a.size() > 1 ? std::wcstoull(a[1].c_str(), nullptr, 0) : 0;
  uint64_t n = GetCurrentProcessId();
  bool counted = false;
  HANDLE f = a.size() > 2 ? CreateFileW(a[2].c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr)
                          : INVALID_HANDLE_VALUE;
  OVERLAPPED whole{};
  if (f != INVALID_HANDLE_VALUE &&
      LockFileEx(f, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    std::string bytes;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    n = uint64_t(std::count(bytes.begin(), bytes.end(), '\n'));
    counted = true;
  }
  auto [name, script] = chaosFate(seed, n);
  if (counted) {
    std::string line =
        std::to_string(n) + " " + std::to_string(GetCurrentProcessId()) + " " + utf8(name) + "\n";
    SetFilePointer(f, 0, nullptr, FILE_END);
    DWORD done = 0;
    WriteFile(f, line.data(), DWORD(line.size()), &done, nullptr);
    UnlockFileEx(f, 0, MAXDWORD, MAXDWORD, &whole);
  }
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  runScript(script);
}

void step(const std::wstring& line) {
  size_t sp = line.find(L' ');
  std::wstring cmd = line.substr(0, sp);
  std::wstring rest = sp == std::wstring::npos ? L"" : line.substr(sp + 1);
  std::vector<std::wstring> a = words(line);
  auto arg = [&](size_t i) { return i < a.size() ? number(a[i], 0) : 0; };
  if (cmd == L"out") {
    writeLine(STD_OUTPUT_HANDLE, rest);
  } else if (cmd == L"err") {
    writeLine(STD_ERROR_HANDLE, rest);
  } else if (cmd == L"lines") {
    for (long i = 1; i <= arg(1); ++i) writeLine(STD_OUTPUT_HANDLE, L"line " + std::to_wstring(i));
  } else if (cmd == L"sleep") {
    sleepPumping(DWORD(arg(1)));
  } else if (cmd == L"hang") {
    Sleep(DWORD(arg(1)));
  } else if (cmd == L"window" || cmd == L"hidden") {
    makeGameWindow(a, cmd == L"window");
  } else if (cmd == L"show" || cmd == L"hide") {
    ShowWindow(gameWnd, cmd == L"show" ? SW_SHOW : SW_HIDE);
  } else if (cmd == L"dialog") {
    CreateWindowExW(WS_EX_DLGMODALFRAME, L"QlmStandinDialog", L"Dialog",
                    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40, 40, 300, 200, gameWnd,
                    nullptr, GetModuleHandleW(nullptr), nullptr);
  } else if (cmd == L"title") {
    SetWindowTextW(gameWnd, rest.c_str());
  } else if (cmd == L"icons") {
    SendMessageW(gameWnd, WM_SETICON, ICON_BIG, LPARAM(LoadIconW(nullptr, IDI_WARNING)));
    SendMessageW(gameWnd, WM_SETICON, ICON_SMALL, LPARAM(LoadIconW(nullptr, IDI_INFORMATION)));
  } else if (cmd == L"size") {
    SetWindowPos(gameWnd, nullptr, 0, 0, int(arg(1)), int(arg(2)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (cmd == L"move") {
    SetWindowPos(gameWnd, nullptr, int(arg(1)), int(arg(2)), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (cmd == L"maximize" || cmd == L"minimize" || cmd == L"restore") {
    ShowWindow(gameWnd, cmd == L"maximize"   ? SW_MAXIMIZE
                        : cmd == L"minimize" ? SW_MINIMIZE
                                             : SW_RESTORE);
  } else if (cmd == L"exit") {
    ExitProcess(DWORD(a.size() > 1 ? std::wcstoul(a[1].c_str(), nullptr, 0) : 0));
  } else if (cmd == L"crash") {
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (cmd == L"ruffle") {
    makeRuffleWindow();
  } else if (cmd == L"open") {
    // desktop/src/player.rs:342, when the player for the movie is made.
    SetWindowTextW(gameWnd, (L"Ruffle - " + movieName(arguments())).c_str());
  } else if (cmd == L"loaded") {
    movieLoaded();
  } else if (cmd == L"unloaded") {
    movieNotLoaded();
  } else if (cmd == L"panic") {
    panicLikeRuffle(rest);
  } else if (cmd == L"website") {
    websiteQuestion();
  } else if (cmd == L"nodraw") {
    std::wstring list = L"," + rest + L",";
    if (list.find(L"," + graphicsBackend() + L",") != std::wstring::npos) panicLikeRuffle(L"");
  } else if (cmd == L"chaos") {
    chaos(a);
  }
  pump();
}

std::wstring scriptText() {
  std::wstring s = envVar(L"QLM_STANDIN_SCRIPT");
  if (s.empty() || s[0] != L'@') return s;
  HANDLE h =
      CreateFileW(s.c_str() + 1, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  CloseHandle(h);
  std::wstring w(bytes.size(), L'\0');
  w.resize(
      MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), w.data(), int(w.size())));
  return w;
}

void runScript(const std::wstring& s) {
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find_first_of(L";\r\n", i);
    if (j == std::wstring::npos) j = s.size();
    std::wstring line = s.substr(i, j - i);
    size_t b = line.find_first_not_of(L' ');
    if (b != std::wstring::npos) step(line.substr(b));
    i = j + 1;
  }
}

// Ends the process with the exception's code, as Windows does for a crash when error reporting
// is off; Wine would otherwise start its debugger and keep the process alive.
LONG WINAPI endWithExceptionCode(EXCEPTION_POINTERS* e) {
  TerminateProcess(GetCurrentProcess(), e->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

DWORD WINAPI lifeLimit(void* ms) {
  Sleep(DWORD(reinterpret_cast<uintptr_t>(ms)));
  ExitProcess(0x5EEDD1ED);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(endWithExceptionCode);
  std::wstring limit = envVar(L"QLM_STANDIN_MAX_MS");
  uintptr_t life = limit.empty() ? 90000 : std::wcstoul(limit.c_str(), nullptr, 0);
  CreateThread(nullptr, 0, lifeLimit, reinterpret_cast<void*>(life), 0, nullptr);

  recordArguments();
  SetWindowsHookExW(WH_CBT, onCreate, nullptr, GetCurrentThreadId());
  registerClasses();
  makeHelperWindow();
  runScript(scriptText());

  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
