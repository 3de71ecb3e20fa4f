// The yardstick: a bare Win32 program that makes and shows one window, then says so in a file
// beside itself, the way the stand-in runtime records the page being handed over.
#include <windows.h>

#include <cstdio>
#include <string>

static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.lpszClassName = L"BareWindow";
  RegisterClassW(&wc);
  HWND h = CreateWindowW(L"BareWindow", L"Bare", WS_OVERLAPPEDWINDOW, 100, 100, 956, 639, nullptr,
                         nullptr, instance, nullptr);
  ShowWindow(h, SW_SHOW);
  UpdateWindow(h);
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring log(path, n);
  log = log.substr(0, log.find_last_of(L'\\') + 1) + L"standin-log.txt";
  if (FILE* f = _wfopen(log.c_str(), L"ab")) {
    std::fputs("document 0\n", f);
    std::fclose(f);
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
