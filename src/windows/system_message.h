// The system's own text for a Win32 error code, for developers' messages.
#pragma once

#include <string>

namespace win {

// The text with the code itself, "Access is denied (5)"; the code alone when the system has none.
std::string systemMessage(unsigned long code);

}  // namespace win
