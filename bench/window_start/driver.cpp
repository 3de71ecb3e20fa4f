// Starts a program N times and measures, from CreateProcess, the time until its folder's
// "standin-log.txt" records a document; then closes its window and waits for its end.
//   driver.exe <program.exe> <runs>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

static bool documentSeen(const std::wstring& log) {
  std::ifstream in(log.c_str(), std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return s.find("document ") != std::string::npos;
}

static BOOL CALLBACK closeOf(HWND h, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(h, &owner);
  if (owner == static_cast<DWORD>(pid) && IsWindowVisible(h)) PostMessageW(h, WM_CLOSE, 0, 0);
  return TRUE;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring exe = argv[1];
  int runs = _wtoi(argv[2]);
  std::wstring log = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"standin-log.txt";
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    DeleteFileW(log.c_str());
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    auto t0 = std::chrono::steady_clock::now();
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
      return 3;
    bool seen = false;
    while (!(seen = documentSeen(log)) &&
           std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto t1 = std::chrono::steady_clock::now();
    EnumWindows(closeOf, static_cast<LPARAM>(pi.dwProcessId));
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (!seen) return 4;
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  double median =
      ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
  std::printf("runs %d min %.1f median %.1f max %.1f\n", runs, ms.front(), median, ms.back());
  return 0;
}
