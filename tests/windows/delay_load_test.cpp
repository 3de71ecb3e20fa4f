// DLLs loaded on first use come from the system folder, whatever lies beside the executable.
#include <windows.h>
// after windows.h, which it needs
#include <delayimp.h>
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace {

std::wstring lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::wstring systemFolder() {
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  return lower(std::wstring(dir, n)) + L"\\";
}

FARPROC askHook(unsigned notice, const char* dll) {
  DelayLoadInfo info{};
  info.cb = sizeof info;
  info.szDll = dll;
  return __pfnDliNotifyHook2(notice, &info);
}

TEST(DelayLoad, TheHookTakesDllsFromTheSystemFolderOnly) {
  // The launcher's hook, not the runtime library's empty one, is what the link chose.
  ASSERT_NE(__pfnDliNotifyHook2, nullptr);
  auto winhttp = reinterpret_cast<HMODULE>(askHook(dliNotePreLoadLibrary, "WINHTTP.dll"));
  ASSERT_NE(winhttp, nullptr);
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(winhttp, path, MAX_PATH);
  EXPECT_EQ(lower(std::wstring(path, n)).rfind(systemFolder(), 0), 0u) << path;
  // A DLL beside this executable only, by a name no test has loaded: the hook does not look there.
  wchar_t exe[MAX_PATH];
  std::wstring besideExe(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH));
  besideExe.erase(besideExe.find_last_of(L'\\') + 1);
  std::wstring probe = besideExe + L"qlm-delay-load-probe.dll";
  ASSERT_TRUE(CopyFileW((besideExe + L"WebView2Loader.dll").c_str(), probe.c_str(), FALSE));
  EXPECT_EQ(askHook(dliNotePreLoadLibrary, "qlm-delay-load-probe.dll"), nullptr);
  HMODULE loaded = LoadLibraryW(probe.c_str());  // a DLL that loads when asked by its path
  EXPECT_NE(loaded, nullptr);
  if (loaded) FreeLibrary(loaded);
  DeleteFileW(probe.c_str());
  // Every other step is the runtime library's own.
  EXPECT_EQ(askHook(dliNotePreGetProcAddress, "WINHTTP.dll"), nullptr);
}

}  // namespace
