// A stand-in for the game player program, for Windows tests of the launch and the branding.
//
// At start it records the arguments it received and makes the helper window that the real
// player's windowing library makes, the same way (visible, at 0, 0, the system's minimum window
// size, layered, click-through, a tool window), then plays a small script. Environment:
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
// When the script ends the player keeps running until its game window is closed. The game window
// and the helper window keep the icons they were last sent (WM_SETICON) in the properties
// "QlmStandinIconBig" and "QlmStandinIconSmall".
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

HWND gameWnd = nullptr;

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

LRESULT CALLBACK gameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // Wine answers WM_GETICON from another process with 0, so the icons last given are kept where
  // any process can read them.
  if (msg == WM_SETICON)
    SetPropW(w, wp == ICON_BIG ? L"QlmStandinIconBig" : L"QlmStandinIconSmall", HANDLE(lp));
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
  wc.lpszClassName = L"QlmStandinGame";
  RegisterClassExW(&wc);
  wc.lpszClassName = L"QlmStandinHelper";
  RegisterClassExW(&wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"QlmStandinDialog";
  RegisterClassExW(&wc);
}

// The real player's windowing library makes this at once, before any game window, with exactly
// these calls. Made overlapped with no size, it gets the system's minimum window size
// (SM_CXMIN x SM_CYMIN) and keeps it as a popup: a visible window of the player with an area,
// which only its extended styles tell apart from a game window.
void makeHelperWindow() {
  HWND w = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_LAYERED | WS_EX_TOOLWINDOW,
                           L"QlmStandinHelper", nullptr, WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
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
  gameWnd = CreateWindowExW(0, L"QlmStandinGame", L"Ruffle",
                            WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), x, y, w, h, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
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
