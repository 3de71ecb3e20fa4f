#include "webview_window.h"

#include "com_handler.h"
#include "product.h"
#include "secret.h"
#include "strconv.h"
#include "unique_handle.h"
#include "webview2_loader.h"
#include "window_layout.h"

namespace win {

namespace {

constexpr UINT kDispatchMessage = WM_APP + 1;
constexpr const wchar_t* kWindowClass = QLM_WIDE(QLM_WINDOW_CLASS);

// Pumps messages until done() holds or the thread's loop is asked to end; false in that case.
template <typename Pred>
bool pumpUntil(Pred done) {
  MSG msg;
  while (!done()) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(0);  // keep the request to end for the real loop
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

std::string sourceOf(ICoreWebView2* webview) {
  coTaskString s;
  if (!webview || FAILED(webview->get_Source(s.put()))) return {};
  return narrow(orEmpty(s));
}

}  // namespace

std::unique_ptr<webviewWindow> webviewWindow::create(const options& o) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(o.iconId), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                           LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(o.iconId), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  RegisterClassExW(&wc);  // already registered is fine

  std::unique_ptr<webviewWindow> w(new webviewWindow());
  layout::windowOrigin at = layout::centredOrigin(
      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), {o.width, o.height});
  w->hwnd_ = CreateWindowExW(0, kWindowClass, o.title.c_str(), WS_OVERLAPPEDWINDOW, at.x, at.y,
                             o.width, o.height, nullptr, nullptr, instance, w.get());
  if (!w->hwnd_) return nullptr;
  ShowWindow(w->hwnd_, SW_SHOW);
  UpdateWindow(w->hwnd_);
  SetFocus(w->hwnd_);
  if (!w->createBrowser(o.userDataFolder)) return nullptr;  // the destructor takes the window
  return w;
}

webviewWindow::~webviewWindow() {
  if (controller_) controller_->Close();
  if (hwnd_ && IsWindow(hwnd_)) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool webviewWindow::createBrowser(const std::wstring& userDataFolder) {
  // Creation is asynchronous: both steps report back on this thread while it pumps. What they
  // report goes to a record of its own, which outlives this call should a report come late.
  struct creation {
    bool finished = false;
    HRESULT hr = E_FAIL;
    comPtr<ICoreWebView2Environment> env;
    comPtr<ICoreWebView2Controller> controller;
  };
  auto state = std::make_shared<creation>();
  auto controllerDone = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                    HRESULT, ICoreWebView2Controller*>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [state](HRESULT hr, ICoreWebView2Controller* c) -> HRESULT {
        if (SUCCEEDED(hr) && !c) hr = E_POINTER;
        if (SUCCEEDED(hr)) state->controller = comPtr<ICoreWebView2Controller>::share(c);
        state->hr = hr;
        state->finished = true;
        return S_OK;
      });
  HWND parent = hwnd_;
  // Shared, so the environment handler keeps the controller handler alive however late it runs.
  auto next = std::make_shared<decltype(controllerDone)>(std::move(controllerDone));
  auto envDone = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                             ICoreWebView2Environment*>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [state, parent, next](HRESULT hr, ICoreWebView2Environment* e) -> HRESULT {
        if (SUCCEEDED(hr) && !e) hr = E_POINTER;
        if (SUCCEEDED(hr)) {
          state->env = comPtr<ICoreWebView2Environment>::share(e);
          hr = e->CreateCoreWebView2Controller(parent, next->get());
        }
        if (FAILED(hr)) {
          state->hr = hr;
          state->finished = true;
        }
        return S_OK;
      });
  if (FAILED(createWebView2Environment(userDataFolder, envDone.get()))) return false;
  if (!pumpUntil([&] { return state->finished; })) return false;
  if (FAILED(state->hr)) return false;
  env_ = std::move(state->env);
  controller_ = std::move(state->controller);
  if (FAILED(controller_->get_CoreWebView2(webview_.put())) || !webview_) return false;

  comPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(webview_->get_Settings(settings.put())) && settings) {
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
  }
  addBrowserHandlers();
  controller_->put_IsVisible(TRUE);
  fitBrowser();
  controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  return true;
}

void webviewWindow::addBrowserHandlers() {
  EventRegistrationToken token;
  // Only the navigation SetHtml starts may proceed: links, drops and script go nowhere.
  webview_->add_NavigationStarting(
      makeHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                  ICoreWebView2NavigationStartingEventArgs*>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            UINT64 id = 0;
            if (FAILED(args->get_NavigationId(&id)) || !guard_.navigationStarting(id))
              args->put_Cancel(TRUE);
            return S_OK;
          })
          .get(),
      &token);
  webview_->add_FrameNavigationStarting(
      makeHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                  ICoreWebView2NavigationStartingEventArgs*>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            args->put_Cancel(TRUE);  // the launcher page has no frames of its own
            return S_OK;
          })
          .get(),
      &token);
  webview_->add_NavigationCompleted(
      makeHandler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                  ICoreWebView2NavigationCompletedEventArgs*>(
          IID_ICoreWebView2NavigationCompletedEventHandler,
          [this](ICoreWebView2* sender,
                 ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
            UINT64 id = 0;
            BOOL ok = FALSE;
            if (FAILED(args->get_NavigationId(&id))) return S_OK;
            if (FAILED(args->get_IsSuccess(&ok))) ok = FALSE;
            for (auto& json : guard_.navigationCompleted(id, ok, sourceOf(sender)))
              deliver(std::move(json));
            return S_OK;
          })
          .get(),
      &token);
  webview_->add_WebMessageReceived(
      makeHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                  ICoreWebView2WebMessageReceivedEventArgs*>(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            coTaskString source, json;
            if (FAILED(args->get_Source(source.put())) ||
                FAILED(args->get_WebMessageAsJson(json.put())))
              return S_OK;
            std::string text = narrow(orEmpty(json));
            // A login's message carries the password: the browser's buffer is ours to free.
            wipe(json);
            if (auto ready = guard_.message(narrow(orEmpty(source)), std::move(text)))
              deliver(std::move(*ready));
            return S_OK;
          })
          .get(),
      &token);
  // Handled without a new window: the page gets a dummy window object and nothing opens.
  webview_->add_NewWindowRequested(
      makeHandler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                  ICoreWebView2NewWindowRequestedEventArgs*>(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            args->put_Handled(TRUE);
            return S_OK;
          })
          .get(),
      &token);
}

void webviewWindow::deliver(std::string json) {
  auto call = page::decodeCall(json);
  secret::wipe(json);
  if (!call) return;
  auto it = bindings_.find(call->fn);
  if (it == bindings_.end()) return;
  it->second(call->n, std::move(call->method), std::move(call->params));
}

void webviewWindow::fitBrowser() {
  if (!controller_) return;
  RECT r;
  GetClientRect(hwnd_, &r);
  controller_->put_Bounds(r);
}

void webviewWindow::setSize(int width, int height, sizeHint hint) {
  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  if (hint == sizeHint::fixed)
    style &= ~static_cast<LONG_PTR>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  else
    style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
  SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
  RECT r{0, 0, width, height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  fitBrowser();
}

std::optional<error> webviewWindow::Bind(const std::string& name, hostFunction fn) {
  struct adding {
    bool finished = false;
    HRESULT hr = E_FAIL;
  };
  auto state = std::make_shared<adding>();
  auto done =
      makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT,
                  LPCWSTR>(IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                           [state](HRESULT hr, LPCWSTR) -> HRESULT {
                             state->hr = hr;
                             state->finished = true;
                             return S_OK;
                           });
  HRESULT hr = webview_->AddScriptToExecuteOnDocumentCreated(
      widen(page::bindingScript(name)).c_str(), done.get());
  // Wait for the script to be in place, so the page loaded next is sure to have it.
  if (SUCCEEDED(hr) && !pumpUntil([&] { return state->finished; })) hr = E_ABORT;
  if (SUCCEEDED(hr)) hr = state->hr;
  if (FAILED(hr)) return error::other("binding " + name + " failed: " + std::to_string(hr));
  bindings_[name] = std::move(fn);
  return std::nullopt;
}

void webviewWindow::Destroy() {
  if (controller_) controller_->Close();
  controller_.reset();
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

void webviewWindow::Dispatch(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(queueMu_);
    queue_.push_back(std::move(fn));
  }
  PostMessageW(hwnd_, kDispatchMessage, 0, 0);
}

void webviewWindow::drainQueue() {
  // One function per posted message would do; taking all that are queued keeps the order even
  // if a post was lost, and each runs outside the lock so it may Dispatch again.
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(queueMu_);
      if (queue_.empty()) return;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    fn();
  }
}

void webviewWindow::Eval(const std::string& script) {
  if (webview_) webview_->ExecuteScript(widen(script).c_str(), nullptr);
}

void webviewWindow::Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void webviewWindow::SetHtml(const std::string& html) {
  guard_.ownNavigationRequested();
  if (FAILED(webview_->NavigateToString(widen(html).c_str()))) guard_.ownNavigationFailed();
}

void webviewWindow::Terminate() {
  PostQuitMessage(0);
}

LRESULT CALLBACK webviewWindow::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    static_cast<webviewWindow*>(cs->lpCreateParams)->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<webviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->onMessage(msg, wp, lp);
}

LRESULT webviewWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kDispatchMessage:
      drainQueue();
      return 0;
    case WM_SIZE:
      fitBrowser();
      break;
    case WM_ACTIVATE:
      // Keyboard focus belongs in the page whenever the window becomes active.
      if (LOWORD(wp) != WA_INACTIVE && controller_)
        controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      break;
    case WM_DESTROY:
      // hwnd_ stays as it was: other threads post to it, and a post to a window that is gone
      // simply fails.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace win
