// The web pages the launcher opens in the player's browser.
#pragma once

#include <string_view>

namespace web {

// The public download page of the WebView2 runtime, offered when the runtime is missing.
inline constexpr std::string_view kWebView2DownloadPage =
    "https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

// Pages of the game server, by the name the page asks for; each path follows the base address.
struct serverPage {
  std::string_view what;
  std::string_view path;
};
inline constexpr serverPage kServerPages[] = {
    {"home", "/"},
    {"account", "/tai-khoan"},
    {"password", "/tai-khoan?tab=doi-mat-khau"},
};

}  // namespace web
