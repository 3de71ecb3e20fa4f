// The launcher window as the start sequence asks for it.
#pragma once

#include <memory>

#include "page_browser.h"

namespace lnx {

// The window with its view, sized by the desktop's DPI and centred on the primary monitor, after
// gtk_init.
std::unique_ptr<page::browser> newBrowser();

}  // namespace lnx
