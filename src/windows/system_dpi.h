#pragma once

// The system DPI: GetDpiForSystem where the system has it and it gives 96 or more, else 96.
int systemDPI();
