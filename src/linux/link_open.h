// Web pages in the desktop's default browser.
#pragma once

#include <string>

namespace lnx {

// Callable from any thread: the page opens from the GTK main loop. Failures are ignored.
void openLink(const std::string& url);

}  // namespace lnx
