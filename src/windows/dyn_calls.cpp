#include "dyn_calls.h"

namespace dyn {
namespace {
// Only from the system folder, never from beside the executable or the current folder.
// Through void*, since FARPROC's own type says nothing about the real one.
void* lookUp(const wchar_t* dll, const char* name) {
  HMODULE m = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return m ? reinterpret_cast<void*>(GetProcAddress(m, name)) : nullptr;
}
}  // namespace

GetDpiForSystemFn GetDpiForSystem() {
  static auto fn = reinterpret_cast<GetDpiForSystemFn>(lookUp(L"user32.dll", "GetDpiForSystem"));
  return fn;
}

SetCurrentProcessExplicitAppUserModelIDFn SetCurrentProcessExplicitAppUserModelID() {
  static auto fn = reinterpret_cast<SetCurrentProcessExplicitAppUserModelIDFn>(
      lookUp(L"shell32.dll", "SetCurrentProcessExplicitAppUserModelID"));
  return fn;
}

SHGetPropertyStoreForWindowFn SHGetPropertyStoreForWindow() {
  static auto fn = reinterpret_cast<SHGetPropertyStoreForWindowFn>(
      lookUp(L"shell32.dll", "SHGetPropertyStoreForWindow"));
  return fn;
}

}  // namespace dyn
