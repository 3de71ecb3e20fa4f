// Every Win32 function that older systems may lack, looked up by name at run time from the
// system folder. A null pointer means the system does not have it. The types come from the SDK's
// own declarations.
#pragma once

#include <windows.h>
// after windows.h, which they need
#include <shellapi.h>
#include <shobjidl.h>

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
// shell32.dll
decltype(&::SetCurrentProcessExplicitAppUserModelID) SetCurrentProcessExplicitAppUserModelID();
decltype(&::SHGetPropertyStoreForWindow) SHGetPropertyStoreForWindow();

}  // namespace dyn
