#include "brand_game.h"

#include <objbase.h>

#include <algorithm>

#include "game_windows.h"
#include "platform.h"
#include "product.h"
#include "strconv.h"
#include "taskbar_identity.h"
#include "unique_handle.h"

namespace win {

namespace {

HWND hwnd(branding::windowId w) {
  return reinterpret_cast<HWND>(w);
}

// Icon resource 1 of the executable, square, at the size of a system metric.
HICON loadIcon(int metric) {
  int size = GetSystemMetrics(metric);
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(0, nullptr, &self)) return nullptr;
  return static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
}

constexpr const wchar_t* wideTitle = QLM_WIDE(QLM_PRODUCT_NAME);

std::optional<branding::iconId> iconOf(HICON h) {
  if (!h) return std::nullopt;
  return reinterpret_cast<branding::iconId>(h);
}

}  // namespace

std::optional<LRESULT> sendMsg(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(w, msg, wp, lp, SMTO_ABORTIFHUNG, 1000, &result)) return std::nullopt;
  return static_cast<LRESULT>(result);
}

std::vector<branding::windowId> win32Windows::windowsToBrand() {
  std::vector<branding::windowId> ids;
  for (HWND w : win::gameWindows(pid_)) ids.push_back(reinterpret_cast<branding::windowId>(w));
  return ids;
}

void win32Windows::setIdentity(branding::windowId w) {
  setWindowAppID(hwnd(w), exePath_);
}

std::optional<geometry::rect> win32Windows::windowRect(branding::windowId w) {
  RECT r{};
  if (!GetWindowRect(hwnd(w), &r)) return std::nullopt;
  return geometry::rect{r.left, r.top, r.right, r.bottom};
}

bool win32Windows::isMaximized(branding::windowId w) {
  return IsZoomed(hwnd(w));
}
bool win32Windows::isMinimized(branding::windowId w) {
  return IsIconic(hwnd(w));
}

std::optional<branding::monitorAreas> win32Windows::monitorOf(branding::windowId w) {
  HMONITOR m = MonitorFromWindow(hwnd(w), MONITOR_DEFAULTTONEAREST);
  if (!m) return std::nullopt;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoW(m, &mi)) return std::nullopt;
  auto conv = [](const RECT& r) { return geometry::rect{r.left, r.top, r.right, r.bottom}; };
  return branding::monitorAreas{conv(mi.rcMonitor), conv(mi.rcWork)};
}

void win32Windows::moveWindow(branding::windowId w, std::int32_t x, std::int32_t y) {
  // Asynchronous: moving another thread's window otherwise waits for that thread, and a hung game
  // would hold the helper for as long as it hangs.
  SetWindowPos(hwnd(w), nullptr, x, y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

std::string win32Windows::title(branding::windowId w) {
  wchar_t buf[256]{};
  int n = GetWindowTextW(hwnd(w), buf, 256);
  if (n < 0) n = 0;
  std::wstring_view text(buf, std::size_t(n));
  return narrow(text.substr(0, text.find(L'\0')));
}

void win32Windows::setTitle(branding::windowId w) {
  sendMsg(hwnd(w), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wideTitle));
}

std::optional<branding::iconId> win32Windows::icon(branding::windowId w, branding::iconKind k) {
  auto r =
      sendMsg(hwnd(w), WM_GETICON, k == branding::iconKind::bigIcon ? ICON_BIG : ICON_SMALL, 0);
  if (!r) return std::nullopt;
  return static_cast<branding::iconId>(*r);
}

void win32Windows::setIcon(branding::windowId w, branding::iconKind k, branding::iconId icon) {
  sendMsg(hwnd(w), WM_SETICON, k == branding::iconKind::bigIcon ? ICON_BIG : ICON_SMALL,
          static_cast<LPARAM>(icon));
}

bool win32Windows::gameRunning(std::chrono::milliseconds wait) {
  return WaitForSingleObject(process_, DWORD(wait.count())) == WAIT_TIMEOUT;
}

std::chrono::steady_clock::time_point win32Windows::now() {
  return std::chrono::steady_clock::now();
}

std::optional<std::string> win32Windows::logGrowth() {
  // A pass reads at most this much; what the helper looks for comes early in a log.
  constexpr std::uint64_t kPiece = 64u << 10;
  if (!log_) return std::nullopt;
  LARGE_INTEGER size{};
  // Shorter than what was read: another start of the player has emptied it, and what it holds
  // from now on is that player's.
  if (!GetFileSizeEx(log_, &size) || static_cast<std::uint64_t>(size.QuadPart) < logOffset_) {
    log_ = nullptr;
    return std::nullopt;
  }
  std::string data(static_cast<std::size_t>(
                       std::min(static_cast<std::uint64_t>(size.QuadPart) - logOffset_, kPiece)),
                   '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    // The handle is the helper's own file object: the position it moves is no one else's.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(logOffset_ + got);
    at.OffsetHigh = static_cast<DWORD>((logOffset_ + got) >> 32);
    DWORD n = 0;
    if (!ReadFile(log_, data.data() + got, DWORD(data.size() - got), &n, &at) || n == 0) break;
    got += n;
  }
  data.resize(got);
  logOffset_ += got;
  return data;
}

void win32Windows::endGame() {
  TerminateProcess(process_, 1);
}

void brandGame(DWORD pid, HANDLE log) {
  // Opened for ending only when there is a log that can call for it.
  kernelHandle process(OpenProcess(SYNCHRONIZE | (log ? PROCESS_TERMINATE : 0), FALSE, pid));
  if (!process && log) {
    log = nullptr;
    process.reset(OpenProcess(SYNCHRONIZE, FALSE, pid));
  }
  if (!process) return;
  // Already done at start-up on this thread; repeated here because the property store needs it.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  win32Windows ws(process.get(), pid, platform::executablePath(), log);
  // Loaded once for the whole run; the same handles are compared with what each window holds.
  branding::brandIcons icons{iconOf(loadIcon(SM_CXICON)), iconOf(loadIcon(SM_CXSMICON))};
  branding::runBranding(ws, icons);
}

}  // namespace win
