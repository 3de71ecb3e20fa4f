// The DLLs that load on first use (delay_load/*.def) come from the system folder. Without this
// hook MinGW's loader asks LoadLibraryA, which looks beside the executable first: a winhttp.dll
// put there would run in the launcher.
#include <windows.h>
// after windows.h, which it needs
#include <delayimp.h>

namespace {
FARPROC WINAPI fromSystemFolder(unsigned notice, PDelayLoadInfo info) {
  if (notice != dliNotePreLoadLibrary) return nullptr;  // nothing else is changed
  // A null answer lets the loader search as usual, which only happens when the system lacks it.
  return reinterpret_cast<FARPROC>(
      LoadLibraryExA(info->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}
}  // namespace

// Read by __delayLoadHelper2 before each load (see cmake/delay_load.cmake).
PfnDliHook __pfnDliNotifyHook2 = fromSystemFolder;  // C linkage, as delayimp.h declares it
