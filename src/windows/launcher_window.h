// The launcher window as the start sequence asks for it, and the runtime message box.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "page_browser.h"

namespace win {

// The window with its browser, sized and placed, or none after the player has been told why;
// `prepare` runs while the runtime prepares the browser, or before that box.
std::unique_ptr<page::browser> newBrowser(const std::function<void()>& prepare);
// Tells the player the WebView2 runtime is missing or unusable; OK opens its download page.
void webview2Missing(const std::string& reason);
// A modal box without owner, captioned "Quellmar"; returns the button pressed.
int messageBox(const std::string& text, unsigned flags);

}  // namespace win
