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

constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT kWarnMessage = WM_APP + 2;  // lParam: a std::string to show, freed by the window
constexpr const wchar_t* kWindowClass = QLM_WIDE(QLM_WINDOW_CLASS);

// Pumps messages until done() holds or the thread's loop is asked to end; false in that case.
// `idle`, if given, runs once the first time no message is waiting.
template <typename Pred>
bool pumpUntil(Pred done, const std::function<void()>& idle = nullptr) {
  MSG msg;
  bool idled = !idle;
  while (!done()) {
    if (!idled && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      idled = true;
      idle();
      continue;
    }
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

// Creation is asynchronous: both steps report back on the window's thread while it pumps. What
// they report goes to a record of its own, which outlives the window should a report come late.
struct webviewWindow::creation {
  bool finished = false;
  HRESULT hr = E_FAIL;
  HWND parent = nullptr;  // set once the window exists; the controller waits for it
  comPtr<ICoreWebView2Environment> env;
  comPtr<ICoreWebView2Controller> controller;
  comPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> controllerDone;

  void finish(HRESULT why) {
    hr = why;
    finished = true;
  }
  // Asks for the controller once both the environment and the window are there.
  void createController() {
    if (finished || !env || !parent) return;
    HRESULT why = env->CreateCoreWebView2Controller(parent, controllerDone.get());
    if (FAILED(why)) finish(why);
  }
};

std::shared_ptr<webviewWindow::creation> webviewWindow::startEnvironment(
    const std::wstring& userDataFolder) {
  auto state = std::make_shared<creation>();
  // The record owns this handler, which therefore holds the record only weakly.
  std::weak_ptr<creation> weak = state;
  state->controllerDone = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                      HRESULT, ICoreWebView2Controller*>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [weak](HRESULT hr, ICoreWebView2Controller* c) -> HRESULT {
        auto state = weak.lock();
        if (!state) return S_OK;  // the window gave up waiting
        if (SUCCEEDED(hr) && !c) hr = E_POINTER;
        if (SUCCEEDED(hr)) state->controller = comPtr<ICoreWebView2Controller>::share(c);
        state->finish(hr);
        return S_OK;
      });
  auto envDone = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                             ICoreWebView2Environment*>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [state](HRESULT hr, ICoreWebView2Environment* e) -> HRESULT {
        if (SUCCEEDED(hr) && !e) hr = E_POINTER;
        if (FAILED(hr)) {
          state->finish(hr);
          return S_OK;
        }
        state->env = comPtr<ICoreWebView2Environment>::share(e);
        state->createController();
        return S_OK;
      });
  if (FAILED(createWebView2Environment(userDataFolder, envDone.get()))) return nullptr;
  return state;
}

std::unique_ptr<webviewWindow> webviewWindow::create(const options& o) {
  // The runtime starts its browser processes while the window is made.
  auto state = startEnvironment(o.userDataFolder);
  if (!state) return nullptr;
  if (o.beforeWindow) o.beforeWindow();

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
  // Centred by its client size; made at its final size and style, so that nothing is resized once
  // the browser is in it.
  layout::windowOrigin at = layout::centredOrigin(
      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), {o.width, o.height});
  RECT outer{0, 0, o.width, o.height};
  AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  w->hwnd_ = CreateWindowExW(0, kWindowClass, o.title.c_str(), kStyle, at.x, at.y,
                             outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                             instance, w.get());
  if (!w->hwnd_) return nullptr;
  ShowWindow(w->hwnd_, SW_SHOW);
  UpdateWindow(w->hwnd_);
  SetFocus(w->hwnd_);
  state->parent = w->hwnd_;
  state->createController();
  if (!w->finishBrowser(*state, o.whileWaiting)) return nullptr;  // the destructor takes the window
  return w;
}

webviewWindow::~webviewWindow() {
  if (controller_) controller_->Close();
  if (hwnd_ && IsWindow(hwnd_)) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool webviewWindow::finishBrowser(creation& state, const std::function<void()>& whileWaiting) {
  if (!pumpUntil([&] { return state.finished; }, whileWaiting)) return false;
  if (FAILED(state.hr)) return false;
  env_ = std::move(state.env);
  controller_ = std::move(state.controller);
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
  // The host lets only its own document's navigation proceed: links, drops and script go nowhere.
  webview_->add_NavigationStarting(
      makeHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                  ICoreWebView2NavigationStartingEventArgs*>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            UINT64 id = 0;
            if (FAILED(args->get_NavigationId(&id)) || !events_ || !events_->navigationStarting(id))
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
            if (events_) events_->navigationCompleted(id, ok, sourceOf(sender));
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
            secret::text text(narrow(orEmpty(json)));
            // A login's message carries the password: the browser's buffer is ours to free.
            wipe(json);
            if (events_) events_->messageReceived(narrow(orEmpty(source)), std::move(text));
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
  // A page process that ended leaves the browser blank; the browser process itself is not
  // recoverable from here.
  webview_->add_ProcessFailed(
      makeHandler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                  ICoreWebView2ProcessFailedEventArgs*>(
          IID_ICoreWebView2ProcessFailedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind;
            if (SUCCEEDED(args->get_ProcessFailedKind(&kind)) &&
                kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED && events_)
              events_->pageProcessEnded();
            return S_OK;
          })
          .get(),
      &token);
}

void webviewWindow::fitBrowser() {
  if (!controller_) return;
  RECT r;
  GetClientRect(hwnd_, &r);
  controller_->put_Bounds(r);
}

outcome<std::string> webviewWindow::openChannel(const std::string&) {
  // Every document has the one channel window.chrome.webview.
  return outcome<std::string>::ok("var wv=window.chrome&&window.chrome.webview;");
}

std::optional<error> webviewWindow::addStartScript(const std::string& script) {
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
  HRESULT hr = webview_->AddScriptToExecuteOnDocumentCreated(widen(script).c_str(), done.get());
  // Wait for the script to be in place, so the page loaded next is sure to have it.
  if (SUCCEEDED(hr) && !pumpUntil([&] { return state->finished; })) hr = E_ABORT;
  if (SUCCEEDED(hr)) hr = state->hr;
  if (FAILED(hr)) return error::other("adding a start script failed: " + std::to_string(hr));
  return std::nullopt;
}

void webviewWindow::close() {
  if (controller_) controller_->Close();
  controller_.reset();
  if (hwnd_ && IsWindow(hwnd_)) {
    // The loop is over: the window's destruction must not ask the thread's next loop to end.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void webviewWindow::wake() {
  PostMessageW(hwnd_, kWakeMessage, 0, 0);
}

void webviewWindow::warn(const std::string& text) {
  // Shown from the window's own message, so that the caller does not wait for the box.
  auto* copy = new std::string(text);
  if (!PostMessageW(hwnd_, kWarnMessage, 0, reinterpret_cast<LPARAM>(copy))) delete copy;
}

void webviewWindow::evaluate(const std::string& script) {
  if (webview_) webview_->ExecuteScript(widen(script).c_str(), nullptr);
}

void webviewWindow::run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool webviewWindow::loadHtml(const std::string& html) {
  return webview_ && SUCCEEDED(webview_->NavigateToString(widen(html).c_str()));
}

void webviewWindow::quit() {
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
    case kWakeMessage:
      if (events_) events_->woken();
      return 0;
    case kWarnMessage: {
      std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lp));
      MessageBoxW(hwnd_, widen(*text).c_str(), QLM_WIDE(QLM_PRODUCT_NAME), MB_OK | MB_ICONWARNING);
      return 0;
    }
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
