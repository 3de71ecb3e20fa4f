// The finder: the windows a player would see as a process's own.
#pragma once

#include <windows.h>

#include <vector>

// The visible top-level windows without owner that belong to process `pid`, topmost first;
// possibly none. Callers on several threads are served one after another.
std::vector<HWND> gameWindows(DWORD pid);
