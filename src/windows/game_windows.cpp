#include "game_windows.h"

#include <cwchar>
#include <mutex>

namespace win {

namespace {

// Process-wide rather than in the enumeration's context value; the lock makes each call see only
// its own process id and list.
std::mutex searchMutex;
DWORD searchPid = 0;
std::vector<HWND> searchList;

// Always TRUE: the enumeration must cover every top-level window.
BOOL CALLBACK searchCallback(HWND w, LPARAM) {
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != searchPid) return TRUE;
  // Only windows the player made as game windows: its windowing library (winit, from 0.28 on)
  // gives all of them one class and sets no other. What else the player shows is made elsewhere,
  // as its crash box and its questions, system message boxes of class "#32770" without owner.
  wchar_t cls[32]{};
  if (GetClassNameW(w, cls, 32) == 0 || std::wcscmp(cls, kGameWindowClass) != 0) return TRUE;
  if (!IsWindowVisible(w)) return TRUE;
  if (GetWindow(w, GW_OWNER) != nullptr) return TRUE;  // dialogs and tool windows of the game
  // The player's windowing library keeps a visible helper window from its start, made overlapped
  // with no size and so given the system's minimum size; it has a class of its own, and these
  // styles would set it apart as well.
  auto ex = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_EXSTYLE));
  if (ex & WS_EX_TOOLWINDOW) return TRUE;
  if ((ex & WS_EX_LAYERED) && (ex & WS_EX_TRANSPARENT)) return TRUE;  // click-through
  RECT r{};
  if (!GetWindowRect(w, &r) || IsRectEmpty(&r)) return TRUE;
  searchList.push_back(w);
  return TRUE;
}

}  // namespace

std::vector<HWND> gameWindows(DWORD pid) {
  std::lock_guard lock(searchMutex);
  searchPid = pid;
  searchList.clear();
  EnumWindows(searchCallback, 0);
  std::vector<HWND> found;
  found.swap(searchList);
  return found;
}

}  // namespace win
