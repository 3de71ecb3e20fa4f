// The finder: the windows a player would see as a process's own.
#pragma once

#include <windows.h>

#include <vector>

namespace win {

// The top-level windows of process `pid` that a player would see as the game's own, topmost
// first; possibly none: visible, without owner, with an area, neither a tool window nor a
// click-through layered one. Callers on several threads are served one after another.
std::vector<HWND> gameWindows(DWORD pid);

}  // namespace win
