#pragma once

namespace win {

// The system DPI: GetDpiForSystem where the system has it and it gives 96 or more, else 96.
int systemDPI();

}  // namespace win
