// The loader and the fallback to the WebView2 runtime, in the bare prefix where each test registers
// what it needs: the fallback's registry search, where it lets Windows look for the runtime's
// dependencies, and its call into the runtime, which must be the call Microsoft's loader makes.
#include "webview2_loader.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com_handler.h"
#include "strconv.h"
#include "test_env.h"
#include "unique_handle.h"
#include "wait_for.h"
#include "wine_path.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

constexpr const wchar_t* kChannel = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::wstring key(const wchar_t* kind) {
  return std::wstring(L"Software\\Microsoft\\EdgeUpdate\\") + kind + L"\\" + kChannel;
}

// A runtime folder registered as the updater registers one, removed again with the object.
// `view` is the registry view written to; the updater writes the 32-bit one.
class registration {
 public:
  registration(HKEY root, const std::wstring& folder, REGSAM view = KEY_WOW64_32KEY)
      : root_(root), view_(view) {
    regKey k;
    EXPECT_EQ(RegCreateKeyExW(root, key(L"ClientState").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | view, nullptr, k.put(), nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(k.get(), L"EBWebView", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  ~registration() { RegDeleteKeyExW(root_, key(L"ClientState").c_str(), view_, 0); }

 private:
  HKEY root_;
  REGSAM view_;
};

// A version folder holding a runtime DLL (any file will do for the search).
fs::path runtimeFolder(const fs::path& parent, const std::string& version, bool withDll = true) {
  fs::path f = parent / version;
  fs::create_directories(f / "EBWebView" / "x64");
  if (withDll) writeAll(f / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll", "MZ");
  return f;
}

fs::path dllOf(const fs::path& folder) {
  return folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll";
}

// The process's current folder, put back with the object.
class currentFolder {
 public:
  explicit currentFolder(const fs::path& f) {
    wchar_t old[MAX_PATH];
    old_.assign(old, GetCurrentDirectoryW(MAX_PATH, old));
    EXPECT_TRUE(SetCurrentDirectoryW(f.c_str()));
  }
  ~currentFolder() { SetCurrentDirectoryW(old_.c_str()); }

 private:
  std::wstring old_;
};

}  // namespace

TEST(WebView2Loader, VersionFolderNamesParseAsFourIntegers) {
  struct {
    const wchar_t* text;
    std::optional<runtimeVersion> want;
  } cases[] = {
      {L"120.0.2210.91", runtimeVersion{120, 0, 2210, 91}},
      {L"86.0.616.0", runtimeVersion{86, 0, 616, 0}},
      {L"1.2.3", std::nullopt},
      {L"1.2.3.4.5", std::nullopt},
      {L"1..3.4", std::nullopt},
      {L"1.2.3.", std::nullopt},
      {L".1.2.3", std::nullopt},
      {L"1.2.3.4 ", std::nullopt},
      {L"-1.2.3.4", std::nullopt},
      {L"1.2.3.1234567890", std::nullopt},  // too long to be a version part
      {L"Application", std::nullopt},
      {L"", std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(parseRuntimeVersion(c.text), c.want) << narrow(c.text);
}

TEST(WebView2Loader, RuntimeSearchTakesTheUsersFolderFirstAndSkipsUnusableOnes) {
  tempDir dir;
  fs::path current = runtimeFolder(dir.path() / "user", "120.0.2210.91");
  fs::path machine = runtimeFolder(dir.path() / "machine", "119.0.2151.58");
  fs::path oldest = runtimeFolder(dir.path() / "old", "86.0.616.0");
  fs::path tooOld = runtimeFolder(dir.path() / "older", "86.0.615.99");
  fs::path noDll = runtimeFolder(dir.path() / "empty", "121.0.0.0", false);
  fs::path notVersion = runtimeFolder(dir.path(), "Application");

  struct {
    const char* name;
    std::optional<fs::path> user, machine;
    std::optional<fs::path> want;
    REGSAM machineView = KEY_WOW64_32KEY;
  } cases[] = {
      {"nothing registered", {}, {}, {}},
      {"per user only", current, {}, current},
      {"per machine only", {}, machine, machine},
      {"per user wins", current, machine, current},
      {"the oldest accepted version", oldest, machine, oldest},
      {"too old per user", tooOld, machine, machine},
      {"no DLL per user", noDll, machine, machine},
      {"not a version folder", notVersion, {}, {}},
      {"the 64-bit view is not where the updater writes", {}, machine, {}, KEY_WOW64_64KEY},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<registration> u, m;
    if (c.user) u.emplace(HKEY_CURRENT_USER, c.user->wstring());
    if (c.machine) m.emplace(HKEY_LOCAL_MACHINE, c.machine->wstring(), c.machineView);
    auto found = findInstalledRuntime();
    ASSERT_EQ(found.has_value(), c.want.has_value());
    if (!found) continue;
    EXPECT_EQ(found->version, c.want->filename().wstring());
    EXPECT_EQ(found->dll, dllOf(*c.want).wstring());
  }

  // The folder as written by hand, with a trailing backslash.
  registration slash(HKEY_CURRENT_USER, current.wstring() + L"\\");
  auto found = findInstalledRuntime();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->version, L"120.0.2210.91");
  EXPECT_EQ(found->dll, dllOf(current).wstring());
}

TEST(WebView2Loader, RuntimeSearchTakesOnlyAFullPathOnALocalDrive) {
  tempDir dir;
  fs::path user = runtimeFolder(dir.path() / "user", "120.0.2210.91");
  fs::path machine = runtimeFolder(dir.path() / "machine", "119.0.2151.58");
  // A relative value would find the user's runtime from here.
  currentFolder here(dir.path());
  const std::wstring full = user.wstring();  // "X:\…\user\120.0.2210.91"
  std::wstring slashes = full;
  std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
  const std::wstring relative = L"user\\120.0.2210.91";

  struct {
    const char* name;
    std::wstring value;
    bool taken;  // else skipped for the machine's runtime
  } cases[] = {
      {"drive letter", full, true},
      {"drive letter, forward slashes", slashes, true},
      {"long form", L"\\\\?\\" + full, true},
      {"long form, forward slashes", L"\\\\?\\" + slashes, false},
      {"relative", relative, false},
      {"relative to the current folder", L".\\" + relative, false},
      {"root-relative", full.substr(2), false},
      {"drive-relative", full.substr(0, 2) + relative, false},
      {"UNC", L"\\\\localhost\\share\\120.0.2210.91", false},
      {"long-form UNC", L"\\\\?\\UNC\\localhost\\share\\120.0.2210.91", false},
      {"device namespace", L"\\\\.\\" + full, false},
      {"empty", L"", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    registration u(HKEY_CURRENT_USER, c.value), m(HKEY_LOCAL_MACHINE, machine.wstring());
    auto found = findInstalledRuntime();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->dll, c.taken ? c.value + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"
                                  : dllOf(machine).wstring());
  }
}

TEST(WebView2Loader, TheRuntimesDependenciesComeFromItsOwnFolderOnly) {
  // The runtime DLL in a folder of its own, the DLL it imports in the current folder and on PATH,
  // where a search that reached them would find it.
  tempDir dir;
  fs::create_directories(dir.path() / "runtime");
  fs::create_directories(dir.path() / "current");
  const fs::path dll = dir.path() / "runtime" / "EmbeddedBrowserWebView.dll";
  const fs::path dependency = winePath(QLM_RUNTIME_DEPENDENCY_PATH);
  fs::copy_file(winePath(QLM_DEPENDENT_RUNTIME_PATH), dll);
  fs::copy_file(dependency, dir.path() / "current" / dependency.filename());
  currentFolder here(dir.path() / "current");
  std::wstring oldPath(32767, L'\0');
  oldPath.resize(GetEnvironmentVariableW(L"PATH", oldPath.data(), 32767));
  SetEnvironmentVariableW(L"PATH", (dir.path() / L"current").c_str());

  auto create = [&] {
    auto handler = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                               ICoreWebView2Environment*>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [](HRESULT, ICoreWebView2Environment*) -> HRESULT { return S_OK; });
    return createThroughRuntime({L"120.0.2210.91", dll.wstring()}, dir.path().wstring(),
                                handler.get());
  };
  EXPECT_EQ(create(), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
  // Beside it, the dependency is found: the DLL loads, and lacks the runtime's entry point.
  fs::copy_file(dependency, dir.path() / "runtime" / dependency.filename());
  EXPECT_EQ(create(), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
  SetEnvironmentVariableW(L"PATH", oldPath.c_str());
}

namespace {

struct completion {
  bool called = false;
  HRESULT hr = E_PENDING;
  bool environment = false;
};

// Runs one creation one way and pumps until the handler has been called or the creation failed at
// once; the stand-in's records of it and what the caller saw.
struct creationResult {
  HRESULT returned;
  completion seen;
  std::vector<std::string> records;
};

template <typename Create>
creationResult createOn(Create create, const fs::path& log) {
  fs::remove(log);
  auto seen = std::make_shared<completion>();
  auto handler = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                             ICoreWebView2Environment*>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [seen](HRESULT hr, ICoreWebView2Environment* env) -> HRESULT {
        seen->called = true;
        seen->hr = hr;
        seen->environment = env != nullptr;
        return S_OK;
      });
  creationResult o{create(handler.get()), {}, {}};
  if (SUCCEEDED(o.returned)) {
    waitFor([&] {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      return seen->called;
    });
  }
  o.seen = *seen;
  std::ifstream in(log, std::ios::binary);
  for (std::string l; std::getline(in, l);) o.records.push_back(l);
  return o;
}

}  // namespace

TEST(WebView2Loader, TheFallbackCallsTheRuntimeExactlyAsMicrosoftsLoaderDoes) {
  // As in the launcher: the browser's objects live in a single-threaded apartment.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  registration installed(HKEY_CURRENT_USER, winePath(QLM_STANDIN_RUNTIME_DIR));
  auto runtime = findInstalledRuntime();
  ASSERT_TRUE(runtime);
  EXPECT_EQ(runtime->version, L"120.0.2210.91");
  HMODULE loader = LoadLibraryW(winePath(QLM_WEBVIEW2_LOADER_PATH).c_str());
  ASSERT_TRUE(loader);

  // The stand-in keeps its files beside this program.
  wchar_t self[MAX_PATH];
  fs::path here =
      fs::path(std::wstring(self, GetModuleFileNameW(nullptr, self, MAX_PATH))).parent_path();
  tempDir data;
  const std::wstring folder = data.path().wstring();
  const std::string call =
      "create unknown=1 type=0 data=" + narrow(folder) + " options=(none) handler=completed";

  struct {
    const char* script;
    int calls;  // the loader tries once more after a failure
    bool created;
  } cases[] = {{"", 1, true}, {"environment-fails", 2, false}, {"create-fails", 2, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.script);
    writeAll(here / "standin-script.txt", c.script);
    creationResult viaLoader = createOn(
        [&](auto* h) { return createThroughLoader(loader, folder, h); }, here / "standin-log.txt");
    creationResult viaFallback =
        createOn([&](auto* h) { return createThroughRuntime(*runtime, folder, h); },
                 here / "standin-log.txt");

    EXPECT_EQ(viaFallback.records, viaLoader.records);
    EXPECT_EQ(std::count(viaLoader.records.begin(), viaLoader.records.end(), call), c.calls)
        << ::testing::PrintToString(viaLoader.records);
    EXPECT_EQ(viaFallback.returned, viaLoader.returned);
    EXPECT_EQ(viaFallback.seen.called, viaLoader.seen.called);
    EXPECT_EQ(viaFallback.seen.hr, viaLoader.seen.hr);
    EXPECT_EQ(viaFallback.seen.environment, viaLoader.seen.environment);
    EXPECT_EQ(viaLoader.seen.environment, c.created);
  }
  fs::remove(here / "standin-script.txt");
}

TEST(WebView2Loader, TheStandInsDelayedEnvironmentComesLaterOnTheCallingThreadWhileItPumps) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  registration installed(HKEY_CURRENT_USER, winePath(QLM_STANDIN_RUNTIME_DIR));
  HMODULE loader = LoadLibraryW(winePath(QLM_WEBVIEW2_LOADER_PATH).c_str());
  ASSERT_TRUE(loader);
  wchar_t self[MAX_PATH];
  fs::path here =
      fs::path(std::wstring(self, GetModuleFileNameW(nullptr, self, MAX_PATH))).parent_path();
  writeAll(here / "standin-script.txt", "environment-delay 400\n");
  tempDir data;

  struct arrival {
    bool called = false, environment = false, afterOwnMessage = false;
    DWORD thread = 0;
    std::chrono::steady_clock::time_point at;
  };
  auto seen = std::make_shared<arrival>();
  auto ownMessageSeen = std::make_shared<bool>(false);
  auto handler = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                             ICoreWebView2Environment*>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [seen, ownMessageSeen](HRESULT hr, ICoreWebView2Environment* env) -> HRESULT {
        seen->called = true;
        seen->environment = SUCCEEDED(hr) && env;
        seen->afterOwnMessage = *ownMessageSeen;
        seen->thread = GetCurrentThreadId();
        seen->at = std::chrono::steady_clock::now();
        return S_OK;
      });
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(createThroughLoader(loader, data.path().wstring(), handler.get()), S_OK);
  // Posted after the call: a stand-in that held the thread through the delay, in the call or in
  // a message of its own, would deliver before this is seen.
  constexpr UINT kOwn = WM_APP + 42;
  PostThreadMessageW(GetCurrentThreadId(), kOwn, 0, 0);
  EXPECT_TRUE(waitFor([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == kOwn && !msg.hwnd)
        *ownMessageSeen = true;
      else
        DispatchMessageW(&msg);
    }
    return seen->called;
  }));
  fs::remove(here / "standin-script.txt");

  EXPECT_TRUE(seen->environment);
  EXPECT_EQ(seen->thread, GetCurrentThreadId());
  EXPECT_TRUE(seen->afterOwnMessage);
  EXPECT_GE(seen->at - start, std::chrono::milliseconds(400));
}
