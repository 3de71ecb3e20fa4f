/*
 * Calls GetDpiForSystem only when dyn gives a pointer to it.
 */
#include "system_dpi.h"

#include "dyn_calls.h"

namespace win {

int systemDPI() {
  auto fn = dyn::GetDpiForSystem();
  UINT dpi = fn ? fn() : 0;
  return dpi >= 96 ? static_cast<int>(dpi) : 96;
}

}  // namespace win
