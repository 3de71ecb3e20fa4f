// The Win32 functions that the first Windows 10 (1507) lacks: the per-monitor DPI functions of
// user32 that came with version 1607. Looked up by name at run time from the system folder; a null
// pointer means the system does not have them, and the caller does without. Everything else the
// launcher calls is in every Windows 10 and is imported (WinHTTP and the shell delay-loaded, see
// delay_load.cpp). The types come from the SDK's own declarations.
#pragma once

#include <windows.h>

#include <type_traits>

namespace dyn {

// The export `name` of module `m` as the function pointer type Fn; null when either is missing.
// GetProcAddress gives a generic function pointer; the step through void(*)() says the cast to
// the export's real type is meant.
template <typename Fn>
Fn exportOf(HMODULE m, const char* name) {
  static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>);
  if (!m) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

// user32.dll
decltype(&::GetDpiForSystem) GetDpiForSystem();
decltype(&::GetDpiForWindow) GetDpiForWindow();
decltype(&::AdjustWindowRectExForDpi) AdjustWindowRectExForDpi();

}  // namespace dyn
