// Stand-in WebView2 runtime for tests, loaded by the launcher as WebView2Loader.dll.
//
// Beside the DLL it reads "standin-script.txt" once and appends what it is asked, one line each,
// to "standin-log.txt"; the last document handed over goes to "standin-document.html".
//
// Script lines:
//   version <text>          the installed version reported ("version" alone: an empty one)
//   version-fails           the version query fails
//   environment-fails       creating the environment fails in its completion
//   controller-fails        creating the controller fails in its completion
//   source <uri>            the address a document loaded from a text reports (about:blank)
//   then page events, played in order once a document has been handed over:
//   complete                the document's navigation completes (played first if never named)
//   message <source> <json> a web message; <source> "own" is the document's own address
//   navigate <uri>          a navigation the page starts; frame <uri>: one in a frame
//   newwindow <uri>         the page asks for a new window
//   close                   the close button of the window
//   await <text>            hold the events after it until the host has evaluated a script
//                           starting with <text> (e.g. "await window.__qlm(3," for call 3)
//
// It also serves as the system's handler of web addresses in the tests: registered as
// `rundll32 <dll>,RecordOpened %1`, it appends "opened <address>" to "standin-opened.txt".
#include <windows.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "webview2_abi.h"

namespace {

HMODULE self;
std::wstring folder;

struct scriptConfig {
  bool versionFails = false;
  std::wstring version = L"120.0.0.0";
  bool environmentFails = false;
  bool controllerFails = false;
  std::wstring source = L"about:blank";
  std::vector<std::wstring> events;
};

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

const scriptConfig& config() {
  static const scriptConfig c = [] {
    scriptConfig c;
    std::ifstream in(utf8(folder) + "standin-script.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::wstring l = wide(line);
      auto sp = l.find(L' ');
      std::wstring word = l.substr(0, sp);
      std::wstring rest = sp == std::wstring::npos ? L"" : l.substr(sp + 1);
      if (word == L"version")
        c.version = rest;
      else if (word == L"version-fails")
        c.versionFails = true;
      else if (word == L"environment-fails")
        c.environmentFails = true;
      else if (word == L"controller-fails")
        c.controllerFails = true;
      else if (word == L"source")
        c.source = rest;
      else if (!l.empty())
        c.events.push_back(l);
    }
    return c;
  }();
  return c;
}

// One line per record; line breaks inside are written as \n so a record stays one line.
void record(const std::wstring& what) {
  std::string line = utf8(what);
  std::string escaped;
  for (char ch : line) {
    if (ch == '\n')
      escaped += "\\n";
    else if (ch == '\r')
      escaped += "\\r";
    else
      escaped += ch;
  }
  std::FILE* f = _wfopen((folder + L"standin-log.txt").c_str(), L"ab");
  if (!f) return;
  std::fputs((escaped + "\n").c_str(), f);
  std::fclose(f);
}

wchar_t* coDup(const std::wstring& s) {
  auto* p = static_cast<wchar_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  if (p) wcscpy(p, s.c_str());
  return p;
}

// Work that the real runtime does later, on the UI thread, while the host pumps messages.
std::deque<std::function<void()>> later;
HWND laterWindow;
constexpr UINT kLater = WM_APP + 7;

LRESULT CALLBACK laterProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kLater && !later.empty()) {
    auto fn = std::move(later.front());
    later.pop_front();
    fn();
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

void runLater(std::function<void()> fn) {
  if (!laterWindow) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = laterProc;
    wc.hInstance = self;
    wc.lpszClassName = L"StandinLater";
    RegisterClassW(&wc);
    laterWindow =
        CreateWindowW(L"StandinLater", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, self, nullptr);
  }
  later.push_back(std::move(fn));
  PostMessageW(laterWindow, kLater, 0, 0);
}

// ---- Waiting for replies ----
// Script line "await <text>": the events after it are played only once the host has evaluated a
// script that starts with <text> ("await window.__qlm(3," waits for the reply to call 3), so a
// script can make calls that depend on the ones before, such as a play after a login.
std::vector<std::wstring> evaluated;  // every script the host evaluated (UI thread only)
std::wstring awaitedPrefix;
std::function<void()> awaiting;  // the rest of the script, held until the awaited reply

bool wasEvaluated(const std::wstring& prefix) {
  for (auto& js : evaluated)
    if (js.rfind(prefix, 0) == 0) return true;
  return false;
}

void noteEvaluated(const std::wstring& js) {
  evaluated.push_back(js);
  if (awaiting && js.rfind(awaitedPrefix, 0) == 0) {
    auto rest = std::move(awaiting);
    awaiting = nullptr;
    runLater(std::move(rest));
  }
}

// Queues events[from..] for play, stopping at an await until its reply has been evaluated.
void playFrom(const std::vector<std::wstring>& events, size_t from,
              const std::function<void(const std::wstring&)>& play) {
  for (size_t i = from; i < events.size(); ++i) {
    const std::wstring& e = events[i];
    if (e.rfind(L"await ", 0) == 0) {
      std::wstring prefix = e.substr(6);
      std::function<void()> rest = [&events, i, play] { playFrom(events, i + 1, play); };
      // Checked once everything queued before it has been played.
      runLater([prefix, rest] {
        if (wasEvaluated(prefix)) {
          rest();
        } else {
          awaitedPrefix = prefix;
          awaiting = rest;
        }
      });
      return;
    }
    runLater([play, e] { play(e); });
  }
}
// ---- end of waiting for replies ----

template <typename... I>
class object : public I... {
 public:
  virtual ~object() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    // Good enough for a stand-in: the host only asks for what it was handed.
    *out = static_cast<IUnknown*>(static_cast<typename first<I...>::type*>(this));
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return n;
  }

 private:
  template <typename T, typename...>
  struct first {
    using type = T;
  };
  LONG refs_ = 1;
};

#define NOTIMPL(name, ...)                               \
  HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { \
    return E_NOTIMPL;                                    \
  }

struct navStartingArgs : object<ICoreWebView2NavigationStartingEventArgs> {
  std::wstring uri;
  UINT64 id = 0;
  BOOL cancel = FALSE;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* u) override { return *u = coDup(uri), S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return *v = TRUE, S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* v) override { return *v = FALSE, S_OK; }
  NOTIMPL(get_RequestHeaders, ICoreWebView2HttpRequestHeaders**)
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* c) override { return *c = cancel, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL c) override { return cancel = c, S_OK; }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override { return *v = id, S_OK; }
};

struct navCompletedArgs : object<ICoreWebView2NavigationCompletedEventArgs> {
  UINT64 id = 0;
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* v) override { return *v = TRUE, S_OK; }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(int* v) override { return *v = 0, S_OK; }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override { return *v = id, S_OK; }
};

struct messageArgs : object<ICoreWebView2WebMessageReceivedEventArgs> {
  std::wstring source, json;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* s) override { return *s = coDup(source), S_OK; }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* j) override {
    return *j = coDup(json), S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* s) override {
    *s = nullptr;
    return E_INVALIDARG;
  }
};

struct newWindowArgs : object<ICoreWebView2NewWindowRequestedEventArgs> {
  std::wstring uri;
  BOOL handled = FALSE;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* u) override { return *u = coDup(uri), S_OK; }
  NOTIMPL(put_NewWindow, ICoreWebView2*)
  NOTIMPL(get_NewWindow, ICoreWebView2**)
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL h) override { return handled = h, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* h) override { return *h = handled, S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return *v = TRUE, S_OK; }
  NOTIMPL(GetDeferral, ICoreWebView2Deferral**)
  NOTIMPL(get_WindowFeatures, ICoreWebView2WindowFeatures**)
};

struct settings : object<ICoreWebView2Settings> {
#define SETTING(name)                                        \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* v) override {   \
    return *v = TRUE, S_OK;                                  \
  }                                                          \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL v) override {    \
    record(L"setting " L## #name L" " + std::to_wstring(v)); \
    return S_OK;                                             \
  }
  SETTING(IsScriptEnabled)
  SETTING(IsWebMessageEnabled)
  SETTING(AreDefaultScriptDialogsEnabled)
  SETTING(IsStatusBarEnabled)
  SETTING(AreDevToolsEnabled)
  SETTING(AreDefaultContextMenusEnabled)
  SETTING(AreHostObjectsAllowed)
  SETTING(IsZoomControlEnabled)
  SETTING(IsBuiltInErrorPageEnabled)
#undef SETTING
};

template <typename H>
struct handlers {
  std::vector<H*> list;
  HRESULT add(H* h, EventRegistrationToken* t) {
    if (!h) return E_INVALIDARG;
    h->AddRef();
    list.push_back(h);
    if (t) t->value = static_cast<int64_t>(list.size());
    return S_OK;
  }
};

struct webview : object<ICoreWebView2> {
  HWND parent = nullptr;
  std::wstring source = L"about:blank";
  UINT64 nextId = 1;
  handlers<ICoreWebView2NavigationStartingEventHandler> starting, frameStarting;
  handlers<ICoreWebView2NavigationCompletedEventHandler> completed;
  handlers<ICoreWebView2WebMessageReceivedEventHandler> messages;
  handlers<ICoreWebView2NewWindowRequestedEventHandler> newWindows;

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** s) override {
    *s = new settings();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* u) override { return *u = coDup(source), S_OK; }
  NOTIMPL(Navigate, LPCWSTR)
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    std::string bytes = utf8(html);
    record(L"document " + std::to_wstring(bytes.size()));
    std::ofstream(utf8(folder) + "standin-document.html", std::ios::binary) << bytes;
    runLater([this] { loadDocument(); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return starting.add(h, t);
  }
  NOTIMPL(remove_NavigationStarting, EventRegistrationToken)
  NOTIMPL(add_ContentLoading, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_ContentLoading, EventRegistrationToken)
  NOTIMPL(add_SourceChanged, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_SourceChanged, EventRegistrationToken)
  NOTIMPL(add_HistoryChanged, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_HistoryChanged, EventRegistrationToken)
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                                    EventRegistrationToken* t) override {
    return completed.add(h, t);
  }
  NOTIMPL(remove_NavigationCompleted, EventRegistrationToken)
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) override {
    return frameStarting.add(h, t);
  }
  NOTIMPL(remove_FrameNavigationStarting, EventRegistrationToken)
  NOTIMPL(add_FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler*,
          EventRegistrationToken*)
  NOTIMPL(remove_FrameNavigationCompleted, EventRegistrationToken)
  NOTIMPL(add_ScriptDialogOpening, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_ScriptDialogOpening, EventRegistrationToken)
  NOTIMPL(add_PermissionRequested, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_PermissionRequested, EventRegistrationToken)
  NOTIMPL(add_ProcessFailed, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_ProcessFailed, EventRegistrationToken)
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR js, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) override {
    record(std::wstring(L"script ") + js);
    if (h) {
      h->AddRef();
      runLater([h] {
        h->Invoke(S_OK, L"script-1");
        h->Release();
      });
    }
    return S_OK;
  }
  NOTIMPL(RemoveScriptToExecuteOnDocumentCreated, LPCWSTR)
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR js,
                                          ICoreWebView2ExecuteScriptCompletedHandler* h) override {
    record(std::wstring(L"eval ") + js);
    noteEvaluated(js);
    if (h) {
      h->AddRef();
      runLater([h] {
        h->Invoke(S_OK, L"null");
        h->Release();
      });
    }
    return S_OK;
  }
  NOTIMPL(CapturePreview, int, IStream*, ICoreWebView2CapturePreviewCompletedHandler*)
  NOTIMPL(Reload)
  NOTIMPL(PostWebMessageAsJson, LPCWSTR)
  NOTIMPL(PostWebMessageAsString, LPCWSTR)
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return messages.add(h, t);
  }
  NOTIMPL(remove_WebMessageReceived, EventRegistrationToken)
  NOTIMPL(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR,
          ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
  NOTIMPL(get_BrowserProcessId, UINT32*)
  NOTIMPL(get_CanGoBack, BOOL*)
  NOTIMPL(get_CanGoForward, BOOL*)
  NOTIMPL(GoBack)
  NOTIMPL(GoForward)
  NOTIMPL(GetDevToolsProtocolEventReceiver, LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**)
  NOTIMPL(Stop)
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return newWindows.add(h, t);
  }
  NOTIMPL(remove_NewWindowRequested, EventRegistrationToken)

  // Returns whether it may proceed.
  bool startNavigation(const std::wstring& uri, UINT64 id, bool frame) {
    auto* args = new navStartingArgs();
    args->uri = uri;
    args->id = id;
    for (auto* h : (frame ? frameStarting : starting).list) h->Invoke(this, args);
    bool go = !args->cancel;
    args->Release();
    return go;
  }

  void loadDocument() {
    UINT64 id = nextId++;
    // Deliberately not about:blank: the launcher must not rely on what this address looks like.
    if (!startNavigation(L"data:text/html;standin", id, false)) {
      record(L"document cancelled");
      return;
    }
    source = config().source;
    bool completedNamed = false;
    for (auto& e : config().events) completedNamed |= e == L"complete";
    if (!completedNamed) complete(id);
    playFrom(config().events, 0, [this, id](const std::wstring& e) { play(e, id); });
  }

  void complete(UINT64 id) {
    auto* args = new navCompletedArgs();
    args->id = id;
    for (auto* h : completed.list) h->Invoke(this, args);
    args->Release();
  }

  void play(const std::wstring& e, UINT64 documentId) {
    auto sp = e.find(L' ');
    std::wstring word = e.substr(0, sp);
    std::wstring rest = sp == std::wstring::npos ? L"" : e.substr(sp + 1);
    if (word == L"complete") {
      complete(documentId);
    } else if (word == L"message") {
      auto sp2 = rest.find(L' ');
      auto* args = new messageArgs();
      std::wstring from = rest.substr(0, sp2);
      args->source = from == L"own" ? source : from;
      args->json = sp2 == std::wstring::npos ? L"" : rest.substr(sp2 + 1);
      for (auto* h : messages.list) h->Invoke(this, args);
      args->Release();
    } else if (word == L"navigate" || word == L"frame") {
      bool go = startNavigation(rest, nextId++, word == L"frame");
      record(word + L" " + rest + (go ? L" allowed" : L" cancelled"));
    } else if (word == L"newwindow") {
      auto* args = new newWindowArgs();
      args->uri = rest;
      for (auto* h : newWindows.list) h->Invoke(this, args);
      record(L"newwindow " + rest + (args->handled ? L" handled" : L" opened"));
      args->Release();
    } else if (word == L"close") {
      record(L"close");
      PostMessageW(parent, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
  }
};

struct controller : object<ICoreWebView2Controller> {
  webview* view = new webview();
  ~controller() override { view->Release(); }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* v) override { return *v = TRUE, S_OK; }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
    record(L"visible " + std::to_wstring(v));
    return S_OK;
  }
  NOTIMPL(get_Bounds, RECT*)
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    record(L"bounds " + std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
           std::to_wstring(r.right) + L" " + std::to_wstring(r.bottom));
    return S_OK;
  }
  NOTIMPL(get_ZoomFactor, double*)
  NOTIMPL(put_ZoomFactor, double)
  NOTIMPL(add_ZoomFactorChanged, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_ZoomFactorChanged, EventRegistrationToken)
  NOTIMPL(SetBoundsAndZoomFactor, RECT, double)
  HRESULT STDMETHODCALLTYPE MoveFocus(int reason) override {
    record(L"focus " + std::to_wstring(reason));
    return S_OK;
  }
  NOTIMPL(add_MoveFocusRequested, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_MoveFocusRequested, EventRegistrationToken)
  NOTIMPL(add_GotFocus, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_GotFocus, EventRegistrationToken)
  NOTIMPL(add_LostFocus, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_LostFocus, EventRegistrationToken)
  NOTIMPL(add_AcceleratorKeyPressed, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_AcceleratorKeyPressed, EventRegistrationToken)
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* h) override { return *h = view->parent, S_OK; }
  NOTIMPL(put_ParentWindow, HWND)
  NOTIMPL(NotifyParentWindowPositionChanged)
  HRESULT STDMETHODCALLTYPE Close() override {
    record(L"controller-closed");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** w) override {
    view->AddRef();
    *w = view;
    return S_OK;
  }
};

struct environment : object<ICoreWebView2Environment> {
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override {
    wchar_t title[64] = L"";
    GetWindowTextW(parent, title, 64);
    record(std::wstring(L"controller ") + title);
    h->AddRef();
    runLater([h, parent] {
      if (config().controllerFails) {
        h->Invoke(E_FAIL, nullptr);
      } else {
        auto* c = new controller();
        c->view->parent = parent;
        h->Invoke(S_OK, c);
        c->Release();
      }
      h->Release();
    });
    return S_OK;
  }
  NOTIMPL(CreateWebResourceResponse, IStream*, int, LPCWSTR, LPCWSTR,
          ICoreWebView2WebResourceResponse**)
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* v) override {
    return *v = coDup(config().version), S_OK;
  }
  NOTIMPL(add_NewBrowserVersionAvailable, ICoreWebView2UnusedHandler*, EventRegistrationToken*)
  NOTIMPL(remove_NewBrowserVersionAvailable, EventRegistrationToken)
};

void recordIdentity() {
  using getFn = HRESULT(WINAPI*)(PWSTR*);
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  auto get = shell ? reinterpret_cast<getFn>(reinterpret_cast<void (*)()>(
                         GetProcAddress(shell, "GetCurrentProcessExplicitAppUserModelID")))
                   : nullptr;
  PWSTR id = nullptr;
  if (get && SUCCEEDED(get(&id)) && id) {
    record(std::wstring(L"identity ") + id);
    CoTaskMemFree(id);
  } else {
    record(L"identity none");
  }
}

}  // namespace

#define QLM_EXPORT __attribute__((dllexport))

extern "C" {

QLM_EXPORT HRESULT STDMETHODCALLTYPE
GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserFolder, LPWSTR* versionInfo) {
  record(std::wstring(L"version-query ") + (browserFolder ? browserFolder : L"(none)"));
  if (!versionInfo) return E_POINTER;
  *versionInfo = nullptr;
  if (config().versionFails) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  *versionInfo = coDup(config().version);
  return S_OK;
}

QLM_EXPORT HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  record(std::wstring(L"environment browser=") + (browserFolder ? browserFolder : L"(none)") +
         L" data=" + (userDataFolder ? userDataFolder : L"(none)"));
  recordIdentity();
  if (!handler) return E_POINTER;
  handler->AddRef();
  runLater([handler] {
    if (config().environmentFails) {
      handler->Invoke(E_FAIL, nullptr);
    } else {
      auto* env = new environment();
      handler->Invoke(S_OK, env);
      env->Release();
    }
    handler->Release();
  });
  return S_OK;
}

QLM_EXPORT HRESULT STDMETHODCALLTYPE
CreateCoreWebView2Environment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, h);
}

QLM_EXPORT HRESULT STDMETHODCALLTYPE CompareBrowserVersions(PCWSTR a, PCWSTR b, int* result) {
  if (!a || !b || !result) return E_POINTER;
  int c = wcscmp(a, b);
  *result = c < 0 ? -1 : c > 0 ? 1 : 0;
  return S_OK;
}

QLM_EXPORT void CALLBACK RecordOpenedW(HWND, HINSTANCE, LPWSTR commandLine, int) {
  std::FILE* f = _wfopen((folder + L"standin-opened.txt").c_str(), L"ab");
  if (!f) return;
  std::fputs(("opened " + utf8(commandLine ? commandLine : L"") + "\n").c_str(), f);
  std::fclose(f);
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = instance;
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(instance, path, MAX_PATH);
    folder.assign(path, n);
    folder.erase(folder.find_last_of(L"\\/") + 1);
  }
  return TRUE;
}
