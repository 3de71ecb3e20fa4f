// Reaching the WebView2 runtime. Microsoft's WebView2Loader.dll beside the executable is the way
// in; when it is missing or broken, the installed runtime is found and called the way that loader
// finds and calls it.
#pragma once

#include <WebView2.h>
#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// The installed runtime's version string; empty when no runtime is installed, none when the
// query itself failed.
std::optional<std::wstring> webview2Version();

// Starts creating a browser environment with the given user-data folder; the handler is called
// later on this thread while it pumps messages. A failure here means it will not be called.
// Version and creation reach the runtime the same way, through the loader or through the
// fallback's one registry lookup.
HRESULT createWebView2Environment(
    const std::wstring& userDataFolder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// The stable channel's runtime as the loader finds it: the folder that the updater records per
// user before per machine, named after its version, holding the runtime DLL of this process's
// architecture. Only a full path on a local drive is taken; a relative or network one is skipped.
struct installedRuntime {
  std::wstring version;
  std::wstring dll;
};
std::optional<installedRuntime> findInstalledRuntime();

// "a.b.c.d" as four integers; none for anything else.
using runtimeVersion = std::array<unsigned long, 4>;
std::optional<runtimeVersion> parseRuntimeVersion(std::wstring_view text);

// The loader and the fallback on their own, for tests: through Microsoft's loader module, and
// straight into the runtime DLL with the loader's internal call.
HRESULT createThroughLoader(HMODULE loader, const std::wstring& userDataFolder,
                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
HRESULT createThroughRuntime(const installedRuntime& runtime, const std::wstring& userDataFolder,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace win
