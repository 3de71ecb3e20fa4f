// Reaching the WebView2 runtime: WebView2Loader.dll beside the executable when it is there,
// otherwise the installed Evergreen runtime found through the registry.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "webview2_abi.h"

namespace win {

// The installed runtime's version text; empty when no runtime is installed, none when the query
// itself failed (also when the loader could not be loaded).
std::optional<std::wstring> webview2Version();

// Starts creating a browser environment with the given user-data folder; the handler is called
// later on this thread while it pumps messages. A failure here means it will not be called.
HRESULT createWebView2Environment(
    const std::wstring& userDataFolder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace win
