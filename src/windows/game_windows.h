// Game window search: the windows a player would see as a process's own game windows.
#pragma once

#include <windows.h>

#include <vector>

namespace win {

// The class of every window the player's windowing library makes for it.
inline constexpr const wchar_t* kGameWindowClass = L"Window Class";

// The top-level game windows of process `pid`, topmost first; possibly none: of the game window
// class, visible, without owner, with an area, neither a tool window nor a click-through layered
// one. Callers on several threads are served one after another.
std::vector<HWND> gameWindows(DWORD pid);

}  // namespace win
