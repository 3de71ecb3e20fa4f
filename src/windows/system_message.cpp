/*
 * Formats a Win32 code with FormatMessageW, trims the ending and appends the number.
 */
#include "system_message.h"

#include <windows.h>

#include "strconv.h"
#include "unique_handle.h"

namespace win {

std::string systemMessage(unsigned long code) {
  localPtr<wchar_t*> text;
  // The system allocates the text and stores its address through this argument, hence the cast.
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(text.put()), 0, nullptr);
  std::wstring msg(text ? text.get() : L"", n);
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!msg.empty() &&
         (msg.back() == L'\n' || msg.back() == L'\r' || msg.back() == L' ' || msg.back() == L'.'))
    msg.pop_back();
  std::string out = narrow(msg);
  return (out.empty() ? "" : out + " ") + "(" + std::to_string(code) + ")";
}

}  // namespace win
