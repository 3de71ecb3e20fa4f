#include "webview2_loader.h"

#include <memory>

#include "com_handler.h"
#include "dyn_calls.h"
#include "platform.h"
#include "strconv.h"
#include "unique_handle.h"

namespace win {

namespace {

// The Evergreen runtime's stable channel, as the updater registers it.
constexpr const wchar_t* kClientStateKey =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// The oldest runtime the loader accepts.
constexpr runtimeVersion kMinimumVersion{86, 0, 616, 0};

#if defined(_M_ARM64) || defined(__aarch64__)
constexpr const wchar_t* kArch = L"arm64";
#elif defined(_M_X64) || defined(__x86_64__)
constexpr const wchar_t* kArch = L"x64";
#else
constexpr const wchar_t* kArch = L"x86";
#endif

// The runtime DLL's undocumented entry point, which the loader calls with (true, the installed
// runtime's type, the data folder, the caller's options, its own completion handler).
using internalCreateFn =
    HRESULT(STDMETHODCALLTYPE*)(bool, int, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
constexpr int kInstalledRuntimeType = 0;

using environmentCompleted = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

std::optional<std::wstring> readString(HKEY root, const wchar_t* key, const wchar_t* value) {
  // The updater's keys live in the 32-bit view of the registry on 64-bit Windows.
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
    // The stored string need not end in a zero; cut at the first one or at what was read.
    out.resize(r == ERROR_SUCCESS ? size / sizeof(wchar_t) : 0);
    out.resize(wcsnlen(out.c_str(), out.size()));
  }
  if (r != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return out;
}

// A folder on a local drive given in full: "C:\…" (or "C:/…"), or the same behind "\\?\".
// Everything else is refused: UNC paths ("\\server\share", "\\?\UNC\…") would load code
// from the network, and relative ones ("folder", "\folder", "C:folder") would resolve against
// whatever the current folder is.
bool isLocalAbsolute(std::wstring_view path) {
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  bool longForm = path.substr(0, kLongPrefix.size()) == kLongPrefix;
  if (longForm) path.remove_prefix(kLongPrefix.size());
  if (path.size() < 3) return false;
  wchar_t drive = path[0] | 0x20;  // lower case, for ASCII letters
  // The long form takes the path as it stands, so only a backslash separates there.
  return drive >= L'a' && drive <= L'z' && path[1] == L':' &&
         (path[2] == L'\\' || (!longForm && path[2] == L'/'));
}

// Microsoft's loader beside the executable, loaded by its full path so that no search order is
// involved; null when it is missing or is not a loader.
HMODULE loaderBesideExe() {
  std::wstring exe = widen(platform::executablePath());
  auto slash = exe.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return nullptr;
  std::wstring path = exe.substr(0, slash + 1) + L"WebView2Loader.dll";
  HMODULE m = LoadLibraryExW(path.c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!m) return nullptr;
  if (!dyn::exportOf<decltype(&GetAvailableCoreWebView2BrowserVersionString)>(
          m, "GetAvailableCoreWebView2BrowserVersionString") ||
      !dyn::exportOf<decltype(&CreateCoreWebView2EnvironmentWithOptions)>(
          m, "CreateCoreWebView2EnvironmentWithOptions")) {
    FreeLibrary(m);
    return nullptr;
  }
  return m;
}

// How the runtime is reached, chosen once: the loader, or else the one lookup of the installed
// runtime that both the version and the creation use.
struct runtimeAccess {
  HMODULE loader = nullptr;
  std::optional<installedRuntime> runtime;
};

const runtimeAccess& chosenAccess() {
  static const runtimeAccess r = [] {
    runtimeAccess r;
    r.loader = loaderBesideExe();
    if (!r.loader) r.runtime = findInstalledRuntime();
    return r;
  }();
  return r;
}

}  // namespace

std::optional<runtimeVersion> parseRuntimeVersion(std::wstring_view text) {
  runtimeVersion v{};
  size_t part = 0, digits = 0;
  for (wchar_t c : text) {
    if (c == L'.') {
      if (digits == 0 || ++part == v.size()) return std::nullopt;
      digits = 0;
    } else if (c >= L'0' && c <= L'9' && digits < 9) {
      v[part] = v[part] * 10 + static_cast<unsigned long>(c - L'0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (part != v.size() - 1 || digits == 0) return std::nullopt;
  return v;
}

std::optional<installedRuntime> findInstalledRuntime() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    auto folder = readString(root, kClientStateKey, L"EBWebView");
    if (!folder || !isLocalAbsolute(*folder)) continue;
    while (!folder->empty() && (folder->back() == L'\\' || folder->back() == L'/'))
      folder->pop_back();
    std::wstring name = folder->substr(folder->find_last_of(L"\\/") + 1);
    auto version = parseRuntimeVersion(name);
    if (!version || *version < kMinimumVersion) continue;
    std::wstring dll = *folder + L"\\EBWebView\\" + kArch + L"\\EmbeddedBrowserWebView.dll";
    if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    return installedRuntime{name, dll};
  }
  return std::nullopt;
}

HRESULT createThroughLoader(HMODULE loader, const std::wstring& userDataFolder,
                            environmentCompleted* handler) {
  auto create = dyn::exportOf<decltype(&CreateCoreWebView2EnvironmentWithOptions)>(
      loader, "CreateCoreWebView2EnvironmentWithOptions");
  if (!create) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  return create(nullptr, userDataFolder.c_str(), nullptr, handler);
}

HRESULT createThroughRuntime(const installedRuntime& runtime, const std::wstring& userDataFolder,
                             environmentCompleted* handler) {
  if (!handler) return E_POINTER;
  // As the loader does: its own completion handler, which calls once more after a failed
  // completion and hands the caller the environment's ICoreWebView2Environment; a call that
  // fails at once is made again with the DLL loaded afresh.
  struct attempt {
    internalCreateFn create = nullptr;
    std::wstring folder;
    comPtr<environmentCompleted> caller;
    environmentCompleted* self = nullptr;
    bool retried = false;
  };
  auto state = std::make_shared<attempt>();
  state->folder = userDataFolder;
  state->caller = comPtr<environmentCompleted>::share(handler);
  auto completion = makeHandler<environmentCompleted, HRESULT, ICoreWebView2Environment*>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [state](HRESULT hr, ICoreWebView2Environment* created) -> HRESULT {
        if (FAILED(hr) && !state->retried) {
          state->retried = true;
          HRESULT again = state->create(true, kInstalledRuntimeType, state->folder.c_str(), nullptr,
                                        state->self);
          if (SUCCEEDED(again)) return S_OK;
          hr = again;
        }
        comPtr<ICoreWebView2Environment> env;
        if (SUCCEEDED(hr))
          hr = created ? created->QueryInterface(IID_ICoreWebView2Environment,
                                                 reinterpret_cast<void**>(env.put()))
                       : E_POINTER;
        return state->caller->Invoke(hr, env.get());
      });
  state->self = completion.get();

  HRESULT hr = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  for (int call = 0; call < 2; ++call) {
    // The runtime's own dependencies come from its folder and System32, never from the current
    // folder or PATH.
    HMODULE m = LoadLibraryExW(runtime.dll.c_str(), nullptr,
                               LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m) {
      hr = HRESULT_FROM_WIN32(GetLastError());
      continue;
    }
    state->create =
        dyn::exportOf<internalCreateFn>(m, "CreateWebViewEnvironmentWithOptionsInternal");
    if (!state->create) {
      FreeLibrary(m);
      return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    hr = state->create(true, kInstalledRuntimeType, userDataFolder.c_str(), nullptr,
                       completion.get());
    if (SUCCEEDED(hr)) return hr;  // the DLL stays: the environment lives in it
    FreeLibrary(m);
  }
  return hr;
}

std::optional<std::wstring> webview2Version() {
  const runtimeAccess& r = chosenAccess();
  if (!r.loader) return r.runtime ? r.runtime->version : std::wstring();
  auto query = dyn::exportOf<decltype(&GetAvailableCoreWebView2BrowserVersionString)>(
      r.loader, "GetAvailableCoreWebView2BrowserVersionString");
  coTaskString version;
  HRESULT hr = query(nullptr, version.put());
  // The loader's answer when it finds no runtime.
  if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return std::wstring();
  if (FAILED(hr)) return std::nullopt;
  return std::wstring(orEmpty(version));
}

HRESULT createWebView2Environment(const std::wstring& userDataFolder,
                                  environmentCompleted* handler) {
  const runtimeAccess& r = chosenAccess();
  if (r.loader) return createThroughLoader(r.loader, userDataFolder, handler);
  if (r.runtime) return createThroughRuntime(*r.runtime, userDataFolder, handler);
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

}  // namespace win
