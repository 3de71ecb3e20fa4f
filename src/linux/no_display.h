// What the launcher does when it finds no X display to open its window on.
#pragma once

namespace lnx {

// The player's sentence: on standard error, and in a dialog on the Wayland desktop when there is
// one (the launcher needs X11, which such a desktop offers through Xwayland). Call after GTK
// failed to open an X display.
void tellNoXDisplay(int* argc, char*** argv);

}  // namespace lnx
