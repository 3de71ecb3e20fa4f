#include "webview2_loader.h"

#include "dyn_calls.h"
#include "platform.h"
#include "strconv.h"
#include "unique_handle.h"

namespace win {

namespace {

// The Evergreen runtime's stable channel, as EdgeUpdate registers it.
constexpr const wchar_t* kClientsKey =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* kClientStateKey =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

#if defined(_M_ARM64) || defined(__aarch64__)
constexpr const wchar_t* kArch = L"arm64";
#elif defined(_M_X64) || defined(__x86_64__)
constexpr const wchar_t* kArch = L"x64";
#else
constexpr const wchar_t* kArch = L"x86";
#endif

// The loader DLL beside the executable, loaded by its full path so that no search order is
// involved; null when there is none or it cannot be loaded.
struct loaderDll {
  HMODULE module = nullptr;
  bool present = false;
};

const loaderDll& besideExe() {
  static const loaderDll dll = [] {
    loaderDll d;
    std::wstring exe = widen(platform::executablePath());
    auto slash = exe.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return d;
    std::wstring path = exe.substr(0, slash + 1) + L"WebView2Loader.dll";
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return d;
    d.present = true;
    d.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return d;
  }();
  return dll;
}

std::optional<std::wstring> readString(HKEY root, const wchar_t* key, const wchar_t* value) {
  // The EdgeUpdate keys live in the 32-bit view of the registry on 64-bit Windows.
  regKey k;
  if (RegOpenKeyExW(root, key, 0, KEY_READ | KEY_WOW64_32KEY, k.put()) != ERROR_SUCCESS)
    return std::nullopt;
  std::wstring out;
  DWORD type = 0, bytes = 0;
  LONG r = RegQueryValueExW(k.get(), value, nullptr, &type, nullptr, &bytes);
  if (r == ERROR_SUCCESS && type == REG_SZ && bytes > 0) {
    out.resize(bytes / sizeof(wchar_t) + 1);
    DWORD size = static_cast<DWORD>(out.size() * sizeof(wchar_t));
    r = RegQueryValueExW(k.get(), value, nullptr, &type, reinterpret_cast<BYTE*>(out.data()),
                         &size);
    // The stored text need not end in a zero; cut at the first one or at what was read.
    out.resize(r == ERROR_SUCCESS ? size / sizeof(wchar_t) : 0);
    out.resize(wcsnlen(out.c_str(), out.size()));
  }
  if (r != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return out;
}

// Microsoft's documented check: a `pv` above 0.0.0.0 per machine or per user.
std::wstring registeredVersion() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    auto v = readString(root, kClientsKey, L"pv");
    if (v && !v->empty() && *v != L"0.0.0.0") return *v;
  }
  return {};
}

}  // namespace

std::optional<std::wstring> webview2Version() {
  const loaderDll& dll = besideExe();
  if (dll.present) {
    if (!dll.module) return std::nullopt;
    auto fn = dyn::exportOf<wv2::GetAvailableBrowserVersionStringFn>(
        dll.module, "GetAvailableCoreWebView2BrowserVersionString");
    if (!fn) return std::nullopt;
    coTaskString version;
    if (FAILED(fn(nullptr, version.put()))) return std::nullopt;
    return std::wstring(orEmpty(version));
  }
  return registeredVersion();
}

HRESULT createWebView2Environment(
    const std::wstring& userDataFolder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  const loaderDll& dll = besideExe();
  if (dll.present) {
    if (!dll.module) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    auto fn = dyn::exportOf<wv2::CreateEnvironmentWithOptionsFn>(
        dll.module, "CreateCoreWebView2EnvironmentWithOptions");
    if (!fn) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    return fn(nullptr, userDataFolder.c_str(), nullptr, handler);
  }
  // Without the loader: the runtime folder the updater records, per user first, and the
  // runtime's own entry in it.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    auto folder = readString(root, kClientStateKey, L"EBWebView");
    if (!folder || folder->empty()) continue;
    if (folder->back() != L'\\') *folder += L'\\';
    std::wstring path = *folder + L"EBWebView\\" + kArch + L"\\EmbeddedBrowserWebView.dll";
    HMODULE m = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m) continue;
    auto fn = dyn::exportOf<wv2::CreateEnvironmentInternalFn>(
        m, "CreateWebViewEnvironmentWithOptionsInternal");
    if (!fn) continue;
    return fn(true, 0, userDataFolder.c_str(), nullptr, handler);
  }
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

}  // namespace win
