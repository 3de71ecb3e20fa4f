#include "link_open.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "strconv.h"

namespace win {

void openLink(const std::string& address) {
  ShellExecuteW(nullptr, L"open", widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace win
