#include "webview_window.h"

#include "com_handler.h"
#include "dyn_calls.h"
#include "layout.h"
#include "page.h"
#include "product.h"
#include "secret.h"
#include "strconv.h"
#include "system_dpi.h"
#include "unique_handle.h"
#include "webview2_loader.h"

namespace win {

namespace {

constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT kWarnMessage = WM_APP + 2;  // lParam: a std::string to show, freed by the window
constexpr const wchar_t* kWindowClass = QLM_WIDE(QLM_WINDOW_CLASS);

// Pumps messages until done() holds or the thread's loop is asked to end; false in that case.
// `idle`, if given, runs once the first time no message is waiting, or once kIdleAtLatest has
// passed: on a busy machine messages may keep coming until the wait is over. Until it has run,
// messages are taken without waiting: a message that a look without removing reports may not be
// one that GetMessage returns (seen under Wine), which then waited until the end of the wait.
constexpr ULONGLONG kIdleAtLatest = 50;  // ms
template <typename Pred>
bool pumpUntil(Pred done, const std::function<void()>& idle = nullptr) {
  MSG msg;
  bool idled = !idle;
  const ULONGLONG begun = GetTickCount64();
  while (!done()) {
    if (!idled && (GetTickCount64() - begun >= kIdleAtLatest ||
                   !PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))) {
      idled = true;
      idle();
      continue;
    }
    if (idled && GetMessageW(&msg, nullptr, 0, 0) <= 0) msg.message = WM_QUIT;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(0);  // keep the request to end for the real loop
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

// Reports of a hung page, each a few seconds after the last, before its browser is made anew: one
// may be a long pause of a slow machine, several are not.
constexpr int kUnresponsiveReports = 3;

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX);

// The page's base colour, for the window's class brush and the browser's default background.
constexpr COLORREF kBaseColour =
    RGB(page::kBaseColour.red, page::kBaseColour.green, page::kBaseColour.blue);
constexpr COREWEBVIEW2_COLOR kBaseBackground{255, page::kBaseColour.red, page::kBaseColour.green,
                                             page::kBaseColour.blue};

// Interface T of an object, when it has it: a runtime older than T has not.
template <typename T, typename From>
comPtr<T> queried(From* from, const IID& iid) {
  comPtr<T> out;
  if (from && FAILED(from->QueryInterface(iid, reinterpret_cast<void**>(out.put())))) out.reset();
  return out;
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
  std::function<void()> onFinished;  // none while the window pumps for it itself

  void finish(HRESULT why) {
    hr = why;
    finished = true;
    if (auto fn = std::move(onFinished)) fn();
  }
  // Asks for the controller once both the environment and the window are there. Where the runtime
  // takes a background for the controller's creation, the browser is dark from its first frame.
  void createController() {
    if (finished || !env || !parent) return;
    HRESULT why = E_FAIL;
    auto withOptions =
        queried<ICoreWebView2Environment10>(env.get(), IID_ICoreWebView2Environment10);
    comPtr<ICoreWebView2ControllerOptions> options;
    if (withOptions && SUCCEEDED(withOptions->CreateCoreWebView2ControllerOptions(options.put())))
      if (auto dark = queried<ICoreWebView2ControllerOptions3>(options.get(),
                                                               IID_ICoreWebView2ControllerOptions3);
          dark && SUCCEEDED(dark->put_DefaultBackgroundColor(kBaseBackground)))
        why = withOptions->CreateCoreWebView2ControllerWithOptions(parent, options.get(),
                                                                   controllerDone.get());
      else
        why = env->CreateCoreWebView2Controller(parent, controllerDone.get());
    else
      why = env->CreateCoreWebView2Controller(parent, controllerDone.get());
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
  // The page's own colour until the browser paints: never a white or uncleared window.
  static HBRUSH background = CreateSolidBrush(kBaseColour);
  wc.hbrBackground = background;
  wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(o.iconId), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                           LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(o.iconId), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  RegisterClassExW(&wc);  // already registered is fine

  std::unique_ptr<webviewWindow> w(new webviewWindow());
  w->clientUnits_ = o.clientUnits;
  w->userDataFolder_ = o.userDataFolder;
  // Centred by its client size; made at its final size and style, so that nothing is resized once
  // the browser is in it.
  int dpi = systemDPI();
  auto centred = [&](int at) {
    return layout::centredOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                 layout::scaledSize(o.clientUnits, at));
  };
  layout::windowOrigin at = centred(dpi);
  SIZE outer = w->outerSize(dpi);
  w->hwnd_ = CreateWindowExW(0, kWindowClass, o.title.c_str(), kStyle, at.x, at.y, outer.cx,
                             outer.cy, nullptr, nullptr, instance, w.get());
  if (!w->hwnd_) return nullptr;
  // The primary monitor's scale may differ from the system's (changed since the player signed
  // in): the window takes the scale of the monitor it is on, before the browser is in it.
  auto windowDpi = dyn::GetDpiForWindow();
  if (int own = windowDpi ? static_cast<int>(windowDpi(w->hwnd_)) : 0; own >= 96 && own != dpi) {
    at = centred(own);
    outer = w->outerSize(own);
    SetWindowPos(w->hwnd_, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(w->hwnd_, SW_SHOW);
  UpdateWindow(w->hwnd_);
  SetFocus(w->hwnd_);
  state->parent = w->hwnd_;
  state->createController();
  if (!w->finishBrowser(*state, o.whileWaiting)) return nullptr;  // the destructor takes the window
  return w;
}

webviewWindow::~webviewWindow() {
  if (remaking_) remaking_->onFinished = nullptr;
  if (controller_) controller_->Close();
  if (hwnd_ && IsWindow(hwnd_)) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool webviewWindow::finishBrowser(creation& state, const std::function<void()>& whileWaiting) {
  if (!pumpUntil([&] { return state.finished; }, whileWaiting)) return false;
  if (FAILED(state.hr)) return false;
  return setUpBrowser(state);
}

bool webviewWindow::setUpBrowser(creation& state) {
  env_ = std::move(state.env);
  controller_ = std::move(state.controller);
  if (FAILED(controller_->get_CoreWebView2(webview_.put())) || !webview_) return false;
  ++generation_;
  unresponsive_ = 0;
  // For runtimes that take no background at the controller's creation.
  if (auto dark =
          queried<ICoreWebView2Controller2>(controller_.get(), IID_ICoreWebView2Controller2))
    dark->put_DefaultBackgroundColor(kBaseBackground);
  applySettings();
  addBrowserHandlers();
  controller_->put_IsVisible(TRUE);
  fitBrowser();
  controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  return true;
}

void webviewWindow::applySettings() {
  // The page is an application's face, not a web page: nothing of the browser's own shows or
  // answers (print, find, reload, zoom, gestures, status bar), and it keeps no form data: the page
  // remembers the account itself and the browser must never keep the password. Each later
  // interface only where the runtime has it.
  comPtr<ICoreWebView2Settings> settings;
  if (FAILED(webview_->get_Settings(settings.put())) || !settings) return;
  settings->put_AreDevToolsEnabled(FALSE);
  settings->put_AreDefaultContextMenusEnabled(FALSE);
  settings->put_IsZoomControlEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  if (auto s3 = queried<ICoreWebView2Settings3>(settings.get(), IID_ICoreWebView2Settings3))
    s3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  if (auto s4 = queried<ICoreWebView2Settings4>(settings.get(), IID_ICoreWebView2Settings4)) {
    s4->put_IsGeneralAutofillEnabled(FALSE);
    s4->put_IsPasswordAutosaveEnabled(FALSE);
  }
  if (auto s5 = queried<ICoreWebView2Settings5>(settings.get(), IID_ICoreWebView2Settings5))
    s5->put_IsPinchZoomEnabled(FALSE);
  if (auto s6 = queried<ICoreWebView2Settings6>(settings.get(), IID_ICoreWebView2Settings6))
    s6->put_IsSwipeNavigationEnabled(FALSE);
}

void webviewWindow::addBrowserHandlers() {
  EventRegistrationToken token;
  // Each handler answers for the browser it was added to: once the browser has been made anew,
  // the old one's late events go nowhere.
  unsigned gen = generation_;
  auto current = [this, gen] { return gen == generation_ && !failed_; };
  // The host lets only its own document's navigation proceed: links, drops and script go nowhere.
  webview_->add_NavigationStarting(
      makeHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                  ICoreWebView2NavigationStartingEventArgs*>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [this, current](ICoreWebView2*,
                          ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            UINT64 id = 0;
            if (!current() || FAILED(args->get_NavigationId(&id)) || !events_ ||
                !events_->navigationStarting(id))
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
          [this, current](ICoreWebView2* sender,
                          ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
            UINT64 id = 0;
            BOOL ok = FALSE;
            if (!current() || FAILED(args->get_NavigationId(&id))) return S_OK;
            if (FAILED(args->get_IsSuccess(&ok))) ok = FALSE;
            unresponsive_ = 0;
            if (events_) events_->navigationCompleted(id, ok, sourceOf(sender));
            return S_OK;
          })
          .get(),
      &token);
  webview_->add_WebMessageReceived(
      makeHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                  ICoreWebView2WebMessageReceivedEventArgs*>(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [this, current](ICoreWebView2*,
                          ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            coTaskString source, json;
            if (FAILED(args->get_Source(source.put())) ||
                FAILED(args->get_WebMessageAsJson(json.put())))
              return S_OK;
            secret::text text(narrow(orEmpty(json)));
            // A login's message carries the password: the browser's buffer is ours to free.
            wipe(json);
            if (!current()) return S_OK;
            unresponsive_ = 0;  // the page answers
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
  webview_->add_ProcessFailed(
      makeHandler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                  ICoreWebView2ProcessFailedEventArgs*>(
          IID_ICoreWebView2ProcessFailedEventHandler,
          [this, current](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind;
            if (current() && SUCCEEDED(args->get_ProcessFailedKind(&kind))) processFailed(kind);
            return S_OK;
          })
          .get(),
      &token);
}

void webviewWindow::processFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (remaking_) return;  // the browser is being made anew already
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      // The runtime shows its own error page in a new page process; the host loads ours again.
      unresponsive_ = 0;
      if (events_) events_->pageProcessEnded();
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // The environment, the controller and everything reached through them are dead.
      remakeBrowser(true);
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      // A new document in the hung process may never load; a new controller ends that process.
      if (++unresponsive_ >= kUnresponsiveReports) remakeBrowser(false);
      break;
    default:
      break;  // the runtime starts its other processes again itself
  }
}

void webviewWindow::remakeBrowser(bool newEnvironment) {
  // The old controller's browser ends with it (for a hung page, its page process too); on a dead
  // browser process the call fails, which changes nothing.
  ++generation_;
  if (controller_) controller_->Close();
  webview_.reset();
  controller_.reset();
  std::shared_ptr<creation> state;
  if (newEnvironment) {
    env_.reset();
    state = startEnvironment(userDataFolder_);
  } else {
    state = std::make_shared<creation>();
    std::weak_ptr<creation> weak = state;
    state->controllerDone = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                        HRESULT, ICoreWebView2Controller*>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [weak](HRESULT hr, ICoreWebView2Controller* c) -> HRESULT {
          auto state = weak.lock();
          if (!state) return S_OK;
          if (SUCCEEDED(hr) && !c) hr = E_POINTER;
          if (SUCCEEDED(hr)) state->controller = comPtr<ICoreWebView2Controller>::share(c);
          state->finish(hr);
          return S_OK;
        });
    state->env = std::move(env_);
  }
  if (!state) {
    if (events_) events_->browserLost();
    return;
  }
  remaking_ = state;
  state->onFinished = [this] { browserRemade(); };
  state->parent = hwnd_;
  state->createController();
}

void webviewWindow::browserRemade() {
  auto state = std::move(remaking_);
  if (FAILED(state->hr) || !setUpBrowser(*state)) {
    if (events_) events_->browserLost();
    return;
  }
  // The channel is the same in every browser; the start scripts are added again, and the page is
  // reported ended once they are all in place.
  auto left = std::make_shared<size_t>(startScripts_.size());
  auto lost = std::make_shared<bool>(false);
  unsigned gen = generation_;
  auto added = [this, left, lost, gen](HRESULT hr) {
    if (gen != generation_ || failed_ || *lost) return;
    if (FAILED(hr)) {
      *lost = true;
      if (events_) events_->browserLost();
      return;
    }
    if (--*left == 0 && events_) events_->pageProcessEnded();
  };
  if (startScripts_.empty()) {
    if (events_) events_->pageProcessEnded();
    return;
  }
  for (const std::wstring& script : startScripts_) {
    auto done =
        makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT,
                    LPCWSTR>(IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             [added](HRESULT hr, LPCWSTR) -> HRESULT {
                               added(hr);
                               return S_OK;
                             });
    HRESULT hr = webview_->AddScriptToExecuteOnDocumentCreated(script.c_str(), done.get());
    if (FAILED(hr)) {
      added(hr);
      return;
    }
  }
}

void webviewWindow::fitBrowser() {
  if (!controller_) return;
  RECT r;
  GetClientRect(hwnd_, &r);
  controller_->put_Bounds(r);
}

SIZE webviewWindow::outerSize(int dpi) const {
  geometry::pixelSize client = layout::scaledSize(clientUnits_, dpi);
  RECT r{0, 0, client.width, client.height};
  if (auto adjust = dyn::AdjustWindowRectExForDpi())
    adjust(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, static_cast<UINT>(dpi));
  else
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  return {r.right - r.left, r.bottom - r.top};
}

outcome::of<std::string> webviewWindow::openChannel(const std::string&) {
  // Every document has the one channel window.chrome.webview.
  return outcome::of<std::string>::ok("var wv=window.chrome&&window.chrome.webview;");
}

outcome::of<void> webviewWindow::addStartScript(const std::string& script) {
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
  if (!webview_) return outcome::error::other("adding a start script failed: no browser");
  std::wstring wide = widen(script);
  HRESULT hr = webview_->AddScriptToExecuteOnDocumentCreated(wide.c_str(), done.get());
  // Wait for the script to be in place, so the page loaded next is sure to have it.
  if (SUCCEEDED(hr) && !pumpUntil([&] { return state->finished; })) hr = E_ABORT;
  if (SUCCEEDED(hr)) hr = state->hr;
  if (FAILED(hr))
    return outcome::error::other("adding a start script failed: " + std::to_string(hr));
  startScripts_.push_back(std::move(wide));
  return {};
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

void webviewWindow::fail(const std::string& text) {
  if (failed_) return;
  failed_ = true;
  events_ = nullptr;
  if (hwnd_ && IsWindow(hwnd_)) ShowWindow(hwnd_, SW_HIDE);
  // Not owned by the hidden window, so the box has a taskbar button of its own.
  MessageBoxW(nullptr, widen(text).c_str(), QLM_WIDE(QLM_PRODUCT_NAME), MB_OK | MB_ICONERROR);
  PostQuitMessage(0);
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
  // The runtime refuses a document over 2 MiB of UTF-16 text: that is a failure to show it.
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
    case WM_GETDPISCALEDSIZE: {
      // The size the window will take at the new scale, so that the rectangle the system suggests
      // with WM_DPICHANGED is exactly that.
      SIZE outer = outerSize(LOWORD(wp));
      *reinterpret_cast<SIZE*>(lp) = outer;
      return TRUE;
    }
    case WM_DPICHANGED: {
      // On a monitor of another scale the browser follows by itself; the window keeps the page's
      // client area at that scale, where the system suggests.
      const RECT* suggested = reinterpret_cast<const RECT*>(lp);
      SIZE outer = outerSize(LOWORD(wp));
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, outer.cx, outer.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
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
