#include "dyn_calls.h"

namespace dyn {
namespace {
// Only from the system folder, never from beside the executable or the current folder. The module
// stays loaded: the pointers are kept for the rest of the run.
template <typename Fn>
Fn systemExport(const wchar_t* dll, const char* name) {
  return exportOf<Fn>(LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), name);
}
}  // namespace

decltype(&::GetDpiForSystem) GetDpiForSystem() {
  static auto fn = systemExport<decltype(&::GetDpiForSystem)>(L"user32.dll", "GetDpiForSystem");
  return fn;
}

decltype(&::GetDpiForWindow) GetDpiForWindow() {
  static auto fn = systemExport<decltype(&::GetDpiForWindow)>(L"user32.dll", "GetDpiForWindow");
  return fn;
}

decltype(&::AdjustWindowRectExForDpi) AdjustWindowRectExForDpi() {
  static auto fn = systemExport<decltype(&::AdjustWindowRectExForDpi)>(L"user32.dll",
                                                                       "AdjustWindowRectExForDpi");
  return fn;
}

}  // namespace dyn
