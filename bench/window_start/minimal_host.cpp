// The yardstick for the launcher's start: the least a WebView2 host does to show the launcher's
// page. One window with the launcher's client size (at 96 DPI), the environment and the
// controller through Microsoft's loader, the launcher's binding script added before the page,
// then the page handed over. Nothing else.
// The page and the script are the launcher's own, read from "page.html" and "binding.js" beside
// this program (page_document writes them from the launcher's page code).
#include <WebView2.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "com_handler.h"

namespace {

// The launcher's own handler object: the same one COM object per completion.
template <typename I, typename... Args>
using handler = win::comHandler<I, Args...>;

using environmentDone = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                ICoreWebView2Environment*>;
using controllerDone = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                               ICoreWebView2Controller*>;
using scriptAdded =
    handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;

std::wstring besideSelf(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  std::wstring self(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return self.substr(0, self.find_last_of(L'\\') + 1) + name;
}

std::wstring readText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

HWND window;
ICoreWebView2Controller* controller;  // kept until the process ends
ICoreWebView2* webview;

// Microsoft's advice for steps that must run in order is to chain their callbacks: the page is
// handed over once the script is in place (MicrosoftDocs/edge-developer,
// microsoft-edge/webview2/get-started/win32.md at 01a7f20d, "If code must be run in order, use
// callbacks").
void showPage() {
  auto added =
      new scriptAdded(IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                      [](HRESULT hr, LPCWSTR) -> HRESULT {
                        if (SUCCEEDED(hr))
                          webview->NavigateToString(readText(besideSelf(L"page.html")).c_str());
                        return S_OK;
                      });
  webview->AddScriptToExecuteOnDocumentCreated(readText(besideSelf(L"binding.js")).c_str(), added);
  added->Release();
}

LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the browser's objects need an STA
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"MinimalHost";
  RegisterClassW(&wc);
  const DWORD style = WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  RECT r{0, 0, 940, 600};
  AdjustWindowRect(&r, style, FALSE);
  window = CreateWindowW(L"MinimalHost", L"Minimal host", style, CW_USEDEFAULT, CW_USEDEFAULT,
                         r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);

  wchar_t local[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
  std::wstring data = std::wstring(local, n < MAX_PATH ? n : 0) + L"\\MinimalHost\\WebView2";
  auto onEnvironment =
      new environmentDone(IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                          [](HRESULT hr, ICoreWebView2Environment* env) -> HRESULT {
                            if (FAILED(hr) || !env) return PostQuitMessage(1), S_OK;
                            auto onController = new controllerDone(
                                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                [](HRESULT hr, ICoreWebView2Controller* c) -> HRESULT {
                                  if (FAILED(hr) || !c) return PostQuitMessage(1), S_OK;
                                  controller = c;
                                  controller->AddRef();
                                  if (FAILED(controller->get_CoreWebView2(&webview)) || !webview)
                                    return PostQuitMessage(1), S_OK;
                                  RECT bounds;
                                  GetClientRect(window, &bounds);
                                  controller->put_Bounds(bounds);
                                  showPage();
                                  return S_OK;
                                });
                            env->CreateCoreWebView2Controller(window, onController);
                            onController->Release();
                            return S_OK;
                          });
  HRESULT hr =
      CreateCoreWebView2EnvironmentWithOptions(nullptr, data.c_str(), nullptr, onEnvironment);
  onEnvironment->Release();
  if (FAILED(hr)) return 1;

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
