/*
 * Doubles the buffer until GetModuleFileNameW returns less than its size, since a cut path returns
 * exactly that size.
 */
#include "module_path.h"

#include <windows.h>

std::wstring modulePath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(buf.size() * 2);  // truncated: try a larger buffer
  }
}
