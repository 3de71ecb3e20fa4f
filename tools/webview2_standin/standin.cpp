// Stand-in WebView2 runtime for tests: EmbeddedBrowserWebView.dll in a folder registered the way
// the updater registers the real runtime, reached through Microsoft's loader or the launcher's
// own fallback.
//
// In the folder of the program that loads it, it reads "standin-script.txt" at each environment
// creation and appends what it is asked, one line each, to "standin-log.txt"; the last document
// handed over goes to "standin-document.html". The first line of each creation records the call
// exactly: its arguments, and what the options object answers when one is passed.
//
// Beside them, "standin-times.txt" gets one line per step of a start, "<step> <microseconds>" on
// the performance counter (one clock for every process of the machine), so a benchmark can time
// each step from the host's process start: create (the creation call arrives), environment and
// controller (each delivered), script (the start script is added), script-added (its completion
// delivered), document (a document is handed over).
//
// Script lines:
//   create-fails            the creation call fails at once
//   environment-fails       creating the environment fails in its completion
//   controller-fails        creating the controller fails in its completion
//   environment-delay <ms>  the environment's completion comes <ms> milliseconds after the
//                           creation call, as a real runtime's comes once its browser process
//                           is up; the host's thread is free meanwhile
//   source <uri>            the address a document loaded from a string reports (about:blank)
//   script-fails            adding a start script fails in its completion
//   old-runtime             objects answer only for their first interface (settings, controller,
//                           environment), as a runtime older than those interfaces
//   document-limit <bytes>  NavigateToString refuses a longer document (UTF-16 bytes; the
//                           runtime's limit, 2 MiB, unless named)
//   recreate-fails          once a browser process has exited, making the environment anew fails
//   then page events, played in order once a document has been handed over; the events after a
//   line "next" are the next document's:
//   complete                the document's navigation completes (played first if never named)
//   message <source> <json> a web message; <source> "own" is the document's own address
//   navigate <uri>          a navigation the page starts; frame <uri>: one in a frame
//   newwindow <uri>         the page asks for a new window
//   close                   the close button of the window
//   await <text>            hold the events after it until the host has evaluated a script
//                           starting with <text> (e.g. "await window.__qlm(3," for call 3)
//   sleep <ms>              hold the events after it for <ms> milliseconds; the host's thread is
//                           free meanwhile
//   key <key>               the page's user presses a key or makes a gesture (ctrl+p, ctrl+f, f3,
//                           f5, ctrl+r, ctrl+plus, ctrl+minus, ctrl+wheel, pinch, swipe, or any
//                           other, which goes to the page): the browser acts on it as the settings
//                           the host left allow, recorded as "key <key> <what happened>"
//   render-exit             the page's process exits: the runtime's error page is shown instead
//   render-unresponsive     the page hangs: reported every 300 ms while the document is shown
//   browser-exit            the browser process exits: every later call on its objects fails,
//                           and the host's next environment goes on with this script
//
// Navigations the host cancels still complete, unsuccessfully, with the status
// OPERATION_CANCELED, as the runtime reports them. The window's class brush and the controller's
// default background are recorded.
//
// It also serves as the system's handler of web addresses in the tests: registered as
// `rundll32 <dll>,RecordOpened %1`, it appends "opened <address>" to "standin-opened.txt" beside
// the DLL.
#include <WebView2.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "webview2_stubs.h"

namespace {

HMODULE self;
std::wstring dllFolder;   // ends in a backslash
std::wstring hostFolder;  // the loading program's folder, likewise

struct scriptConfig {
  bool createFails = false;
  bool environmentFails = false;
  bool controllerFails = false;
  bool scriptFails = false;
  bool recreateFails = false;
  bool oldRuntime = false;
  unsigned environmentDelayMs = 0;
  size_t documentLimit = 2 * 1024 * 1024;
  std::wstring source = L"about:blank";
  std::vector<std::vector<std::wstring>> documents{{}};  // the events of each document in turn
};

// Set when a browser process exits, until an environment has been made again: such creations are
// the host making its browser again (the loader itself tries a failed one twice), and the script
// goes on where it was rather than from its start.
bool afterBrowserExit = false;
size_t documentsShown = 0;  // documents handed over since the script was read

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

scriptConfig current;

const scriptConfig& config() {
  return current;
}

const std::vector<std::wstring>& eventsOfNextDocument() {
  static const std::vector<std::wstring> none;
  size_t at = documentsShown++;
  return at < current.documents.size() ? current.documents[at] : none;
}

void loadConfig() {
  if (afterBrowserExit) return;
  documentsShown = 0;
  current = [] {
    scriptConfig c;
    std::ifstream in(utf8(hostFolder) + "standin-script.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::wstring l = wide(line);
      auto sp = l.find(L' ');
      std::wstring word = l.substr(0, sp);
      std::wstring rest = sp == std::wstring::npos ? L"" : l.substr(sp + 1);
      if (word == L"create-fails")
        c.createFails = true;
      else if (word == L"environment-fails")
        c.environmentFails = true;
      else if (word == L"controller-fails")
        c.controllerFails = true;
      else if (word == L"script-fails")
        c.scriptFails = true;
      else if (word == L"recreate-fails")
        c.recreateFails = true;
      else if (word == L"old-runtime")
        c.oldRuntime = true;
      else if (word == L"document-limit")
        c.documentLimit = std::wcstoul(rest.c_str(), nullptr, 10);
      else if (word == L"next")
        c.documents.emplace_back();
      else if (word == L"environment-delay")
        c.environmentDelayMs = static_cast<unsigned>(std::wcstoul(rest.c_str(), nullptr, 10));
      else if (word == L"source")
        c.source = rest;
      else if (!l.empty())
        c.documents.back().push_back(l);
    }
    return c;
  }();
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
  std::FILE* f = _wfopen((hostFolder + L"standin-log.txt").c_str(), L"ab");
  if (!f) return;
  std::fputs((escaped + "\n").c_str(), f);
  std::fclose(f);
}

// The time of a step of the start, for benchmarks; see the header.
void stamp(const char* step) {
  LARGE_INTEGER now, perSecond;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&perSecond);
  long long f = perSecond.QuadPart, t = now.QuadPart;
  long long us = t / f * 1000000 + t % f * 1000000 / f;
  std::FILE* out = _wfopen((hostFolder + L"standin-times.txt").c_str(), L"ab");
  if (!out) return;
  std::fprintf(out, "%s %lld\n", step, us);
  std::fclose(out);
}

wchar_t* coDup(const std::wstring& s) {
  auto* p = static_cast<wchar_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  if (p) wcscpy(p, s.c_str());
  return p;
}

// The folder of a module (null: the program), ending in a backslash.
std::wstring folderOf(HMODULE m) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(m, path, MAX_PATH);
  std::wstring f(path, n);
  return f.erase(f.find_last_of(L"\\/") + 1);
}

// The name of the version folder that holds EBWebView\x64\ with this DLL.
std::wstring installedVersion() {
  std::wstring f = dllFolder;
  for (int up = 0; up < 3 && !f.empty(); ++up) f.erase(f.find_last_of(L"\\/", f.size() - 2) + 1);
  std::wstring rest = dllFolder.substr(f.size());
  return rest.substr(0, rest.find_first_of(L"\\/"));
}

// Work that the real runtime does later, on the UI thread, while the host pumps messages.
std::deque<std::function<void()>> later;
HWND laterWindow;
constexpr UINT kLater = WM_APP + 7;
constexpr UINT kDelayed = WM_APP + 8;  // lParam: a std::function<void()>* to run and free

LRESULT CALLBACK laterProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kLater && !later.empty()) {
    auto fn = std::move(later.front());
    later.pop_front();
    fn();
    return 0;
  }
  if (msg == kDelayed) {
    std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lp));
    (*fn)();
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

void makeLaterWindow() {
  if (!laterWindow) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = laterProc;
    wc.hInstance = self;
    wc.lpszClassName = L"StandinLater";
    RegisterClassW(&wc);
    laterWindow =
        CreateWindowW(L"StandinLater", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, self, nullptr);
  }
}

void runLater(std::function<void()> fn) {
  makeLaterWindow();
  later.push_back(std::move(fn));
  PostMessageW(laterWindow, kLater, 0, 0);
}

// Like runLater, once `due` has come: a timer thread posts it to this thread's window, so this
// thread goes on pumping (and running other work) while it waits.
void runAt(std::chrono::steady_clock::time_point due, std::function<void()> fn) {
  makeLaterWindow();
  auto* posted = new std::function<void()>(std::move(fn));
  HWND target = laterWindow;
  std::thread([due, target, posted] {
    std::this_thread::sleep_until(due);
    if (!PostMessageW(target, kDelayed, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
  }).detach();
}

// ---- Waiting for replies ----
// Script line "await <text>": the events after it are played only once the host has evaluated a
// script that starts with <text> ("await window.__qlm(3," waits for the reply to call 3), so a
// script can make calls that depend on the ones before, such as a play after a login.
// The start of every script the host evaluated (UI thread only): enough for an await's text,
// and a host that runs for hours with large replies does not grow this process with them.
constexpr size_t kEvaluatedKept = 64;
std::vector<std::wstring> evaluated;
std::wstring awaitedPrefix;
std::function<void()> awaiting;  // the rest of the script, held until the awaited reply

bool wasEvaluated(const std::wstring& prefix) {
  for (auto& js : evaluated)
    if (js.rfind(prefix, 0) == 0) return true;
  return false;
}

void noteEvaluated(const std::wstring& js) {
  evaluated.push_back(js.substr(0, kEvaluatedKept));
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
    if (e.rfind(L"sleep ", 0) == 0) {
      std::chrono::milliseconds ms(std::wcstoul(e.c_str() + 6, nullptr, 10));
      std::function<void()> rest = [&events, i, play] { playFrom(events, i + 1, play); };
      // Counted from when everything queued before it has been played.
      runLater([ms, rest] { runAt(std::chrono::steady_clock::now() + ms, rest); });
      return;
    }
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

// A browser object of interface I, which answers for the interfaces `iids` (I's own and those it
// extends): like the runtime's, it answers for nothing else, so a host that relies on any other
// interface fails here too. An older runtime ("old-runtime") answers only for the first.
template <typename I, const IID&... iids>
class object : public I {
 public:
  virtual ~object() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (!IsEqualIID(riid, IID_IUnknown) && !offers(riid)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<I*>(this);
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
  static bool offers(REFIID riid) {
    const IID* all[] = {&iids...};
    for (size_t i = 0; i < std::size(all); ++i)
      if (IsEqualIID(riid, *all[i])) return i == 0 || !config().oldRuntime;
    return false;
  }
  LONG refs_ = 1;
};

// What every call on the objects of a browser process gets once that process has exited.
constexpr HRESULT kGone = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

struct navStartingArgs : object<stubICoreWebView2NavigationStartingEventArgs,
                                IID_ICoreWebView2NavigationStartingEventArgs> {
  std::wstring uri;
  UINT64 id = 0;
  BOOL cancel = FALSE;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* u) override { return *u = coDup(uri), S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return *v = TRUE, S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* v) override { return *v = FALSE, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* c) override { return *c = cancel, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL c) override { return cancel = c, S_OK; }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override { return *v = id, S_OK; }
};

struct navCompletedArgs : object<stubICoreWebView2NavigationCompletedEventArgs,
                                 IID_ICoreWebView2NavigationCompletedEventArgs> {
  UINT64 id = 0;
  BOOL success = TRUE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* v) override { return *v = success, S_OK; }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* v) override {
    return *v = status, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override { return *v = id, S_OK; }
};

struct messageArgs : object<stubICoreWebView2WebMessageReceivedEventArgs,
                            IID_ICoreWebView2WebMessageReceivedEventArgs> {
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

struct newWindowArgs : object<stubICoreWebView2NewWindowRequestedEventArgs,
                              IID_ICoreWebView2NewWindowRequestedEventArgs> {
  std::wstring uri;
  BOOL handled = FALSE;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* u) override { return *u = coDup(uri), S_OK; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL h) override { return handled = h, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* h) override { return *h = handled, S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return *v = TRUE, S_OK; }
};

struct processFailedArgs
    : object<stubICoreWebView2ProcessFailedEventArgs, IID_ICoreWebView2ProcessFailedEventArgs> {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* k) override {
    return *k = kind, S_OK;
  }
};

// The settings of one browser, kept by its webview: every setting is on until the host puts it
// (password autosave is off, as the runtime has it).
struct settingValues {
  std::map<std::wstring, BOOL> put;
  BOOL operator[](const std::wstring& name) const {
    auto it = put.find(name);
    if (it != put.end()) return it->second;
    return name == L"IsPasswordAutosaveEnabled" ? FALSE : TRUE;
  }
};

struct settings
    : object<stubICoreWebView2Settings6, IID_ICoreWebView2Settings, IID_ICoreWebView2Settings2,
             IID_ICoreWebView2Settings3, IID_ICoreWebView2Settings4, IID_ICoreWebView2Settings5,
             IID_ICoreWebView2Settings6> {
  std::shared_ptr<settingValues> values;
  std::shared_ptr<bool> alive;
#define SETTING(name)                                        \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* v) override {   \
    if (!*alive) return kGone;                               \
    return *v = (*values)[L## #name], S_OK;                  \
  }                                                          \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL v) override {    \
    if (!*alive) return kGone;                               \
    record(L"setting " L## #name L" " + std::to_wstring(v)); \
    values->put[L## #name] = v;                              \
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
  SETTING(AreBrowserAcceleratorKeysEnabled)
  SETTING(IsPasswordAutosaveEnabled)
  SETTING(IsGeneralAutofillEnabled)
  SETTING(IsPinchZoomEnabled)
  SETTING(IsSwipeNavigationEnabled)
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

struct webview : object<stubICoreWebView2, IID_ICoreWebView2> {
  HWND parent = nullptr;
  std::shared_ptr<bool> alive;  // false once its browser process has exited
  std::shared_ptr<settingValues> values = std::make_shared<settingValues>();
  std::wstring source = L"about:blank";
  UINT64 nextId = 1;
  UINT64 shownId = 0;  // the navigation of the document shown now
  unsigned shown = 0;  // documents shown so far, the error page included
  handlers<ICoreWebView2NavigationStartingEventHandler> starting, frameStarting;
  handlers<ICoreWebView2NavigationCompletedEventHandler> completed;
  handlers<ICoreWebView2WebMessageReceivedEventHandler> messages;
  handlers<ICoreWebView2NewWindowRequestedEventHandler> newWindows;
  handlers<ICoreWebView2ProcessFailedEventHandler> failures;

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** s) override {
    if (!*alive) return kGone;
    auto* made = new settings();
    made->values = values;
    made->alive = alive;
    *s = made;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* u) override {
    if (!*alive) return kGone;
    return *u = coDup(source), S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    if (!*alive) return kGone;
    // The runtime refuses a document over its limit: 2 MiB of UTF-16 text.
    size_t bytes16 = std::wcslen(html) * sizeof(wchar_t);
    if (bytes16 > config().documentLimit) {
      record(L"document refused " + std::to_wstring(bytes16));
      return E_INVALIDARG;
    }
    std::string bytes = utf8(html);
    stamp("document");  // before the record, which is what a benchmark waits for
    record(L"document " + std::to_wstring(bytes.size()));
    std::ofstream(utf8(hostFolder) + "standin-document.html", std::ios::binary) << bytes;
    runLater([this] { loadDocument(); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return starting.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                                    EventRegistrationToken* t) override {
    return completed.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) override {
    return frameStarting.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                              EventRegistrationToken* t) override {
    return failures.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR js, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) override {
    if (!*alive) return kGone;
    record(std::wstring(L"script ") + js);
    stamp("script");
    if (h) {
      h->AddRef();
      runLater([h] {
        stamp("script-added");
        if (config().scriptFails)
          h->Invoke(E_FAIL, nullptr);
        else
          h->Invoke(S_OK, L"script-1");
        h->Release();
      });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR js,
                                          ICoreWebView2ExecuteScriptCompletedHandler* h) override {
    if (!*alive) return kGone;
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
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return messages.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return newWindows.add(h, t);
  }

  // Returns whether it may proceed. A navigation the host cancels still completes, unsuccessfully,
  // as the runtime reports it.
  bool startNavigation(const std::wstring& uri, UINT64 id, bool frame) {
    auto* args = new navStartingArgs();
    args->uri = uri;
    args->id = id;
    for (auto* h : (frame ? frameStarting : starting).list) h->Invoke(this, args);
    bool go = !args->cancel;
    args->Release();
    if (!go && !frame) complete(id, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
    return go;
  }

  void loadDocument() {
    if (!*alive) return;
    UINT64 id = nextId++;
    // Deliberately not about:blank: the launcher must not rely on what this address looks like.
    if (!startNavigation(L"data:text/html;standin", id, false)) {
      record(L"document cancelled");
      return;
    }
    shownId = id;
    unsigned which = ++shown;
    source = config().source;
    const std::vector<std::wstring>& events = eventsOfNextDocument();
    bool completedNamed = false;
    for (auto& e : events) completedNamed |= e == L"complete";
    if (!completedNamed) complete(id);
    // The events belong to this document: once another is shown, or its process is gone, the
    // rest never happen.
    playFrom(events, 0, [this, id, which](const std::wstring& e) {
      if (*alive && shown == which) play(e, id);
    });
  }

  void complete(UINT64 id,
                COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN) {
    auto* args = new navCompletedArgs();
    args->id = id;
    args->success = status == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    args->status = status;
    for (auto* h : completed.list) h->Invoke(this, args);
    args->Release();
  }

  void failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    auto* args = new processFailedArgs();
    args->kind = kind;
    for (auto* h : failures.list) h->Invoke(this, args);
    args->Release();
  }

  // The page hangs: reported again and again (every few seconds on a real runtime, faster here)
  // for as long as the same document is shown and its process lives.
  void unresponsive(unsigned which, int times) {
    if (!*alive || shown != which || times >= 20) return;
    failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
    AddRef();
    runAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(300), [this, which, times] {
      unresponsive(which, times + 1);
      Release();
    });
  }

  // A key the page's user presses, or a gesture: what the browser does with it when the host
  // left it on, or else the page's.
  std::wstring pressed(const std::wstring& key) {
    const settingValues& on = *values;
    bool keys = on[L"AreBrowserAcceleratorKeysEnabled"];
    bool zoom = on[L"IsZoomControlEnabled"];
    if ((key == L"ctrl+p") && keys) return L"print dialog";
    if ((key == L"ctrl+f" || key == L"f3") && keys) return L"find bar";
    if ((key == L"ctrl+plus" || key == L"ctrl+minus") && keys && zoom) return L"zoomed";
    if (key == L"ctrl+wheel" && zoom) return L"zoomed";
    if (key == L"pinch" && on[L"IsPinchZoomEnabled"]) return L"zoomed";
    if (key == L"swipe" && on[L"IsSwipeNavigationEnabled"]) return L"navigated back";
    if ((key == L"f5" || key == L"ctrl+r") && keys) {
      // A reload of the document shown: a navigation the host may cancel; if it goes, what it
      // shows is the runtime's business, not the launcher's page.
      bool go = startNavigation(L"data:text/html;standin", shownId, false);
      if (!go) return L"reload cancelled";
      ++shown;
      return L"reloaded";
    }
    return L"page";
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
    } else if (word == L"key") {
      record(L"key " + rest + L" " + pressed(rest));
    } else if (word == L"render-exit") {
      // A new page process shows the runtime's own error page in place of the document.
      record(L"render-exit");
      ++shown;
      failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    } else if (word == L"render-unresponsive") {
      record(L"render-unresponsive");
      unresponsive(shown, 0);
    } else if (word == L"browser-exit") {
      // Every object of this browser process is dead from now on; the next creation of an
      // environment goes on with the script where it stopped.
      record(L"browser-exit");
      *alive = false;
      afterBrowserExit = true;
      failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    }
  }
};

// Window class brush of the host's window: its colour, or "none".
std::wstring classBrush(HWND window) {
  auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
  LOGBRUSH lb{};
  if (!brush || GetObjectW(brush, sizeof lb, &lb) != sizeof lb || lb.lbStyle != BS_SOLID)
    return L"none";
  return std::to_wstring(GetRValue(lb.lbColor)) + L" " + std::to_wstring(GetGValue(lb.lbColor)) +
         L" " + std::to_wstring(GetBValue(lb.lbColor));
}

std::wstring colourText(COREWEBVIEW2_COLOR c) {
  return std::to_wstring(c.R) + L" " + std::to_wstring(c.G) + L" " + std::to_wstring(c.B) + L" " +
         std::to_wstring(c.A);
}

struct controller : object<stubICoreWebView2Controller3, IID_ICoreWebView2Controller,
                           IID_ICoreWebView2Controller2, IID_ICoreWebView2Controller3> {
  webview* view = new webview();
  COREWEBVIEW2_COLOR background{255, 255, 255, 255};
  ~controller() override { view->Release(); }
  bool alive() const { return *view->alive; }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* v) override {
    if (!alive()) return kGone;
    return *v = TRUE, S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
    if (!alive()) return kGone;
    record(L"visible " + std::to_wstring(v));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    if (!alive()) return kGone;
    record(L"bounds " + std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
           std::to_wstring(r.right) + L" " + std::to_wstring(r.bottom));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    if (!alive()) return kGone;
    record(L"focus " + std::to_wstring(reason));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* h) override {
    if (!alive()) return kGone;
    return *h = view->parent, S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    record(L"controller-closed");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** w) override {
    if (!alive()) return kGone;
    view->AddRef();
    *w = view;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* c) override {
    if (!alive()) return kGone;
    return *c = background, S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) override {
    if (!alive()) return kGone;
    // Only opaque or fully transparent colours are taken.
    if (c.A != 0 && c.A != 255) return E_INVALIDARG;
    background = c;
    record(L"background " + colourText(c));
    return S_OK;
  }
};

struct controllerOptions
    : object<stubICoreWebView2ControllerOptions3, IID_ICoreWebView2ControllerOptions,
             IID_ICoreWebView2ControllerOptions2, IID_ICoreWebView2ControllerOptions3> {
  bool backgroundSet = false;
  COREWEBVIEW2_COLOR background{255, 255, 255, 255};
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* c) override {
    return *c = background, S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) override {
    if (c.A != 0 && c.A != 255) return E_INVALIDARG;
    background = c;
    backgroundSet = true;
    return S_OK;
  }
};

struct environment : object<stubICoreWebView2Environment10, IID_ICoreWebView2Environment,
                            IID_ICoreWebView2Environment2, IID_ICoreWebView2Environment3,
                            IID_ICoreWebView2Environment4, IID_ICoreWebView2Environment5,
                            IID_ICoreWebView2Environment6, IID_ICoreWebView2Environment7,
                            IID_ICoreWebView2Environment8, IID_ICoreWebView2Environment9,
                            IID_ICoreWebView2Environment10> {
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override {
    return createController(parent, nullptr, h);
  }
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override {
    if (!*alive) return kGone;
    *options = new controllerOptions();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent, ICoreWebView2ControllerOptions* options,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override {
    return createController(parent, static_cast<controllerOptions*>(options), h);
  }
  HRESULT createController(HWND parent, controllerOptions* options,
                           ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) {
    if (!*alive) return kGone;
    wchar_t title[64] = L"";
    GetWindowTextW(parent, title, 64);
    record(std::wstring(L"controller ") + title + L" class-brush " + classBrush(parent) +
           (options && options->backgroundSet ? L" background " + colourText(options->background)
                                              : L""));
    COREWEBVIEW2_COLOR background = options && options->backgroundSet
                                        ? options->background
                                        : COREWEBVIEW2_COLOR{255, 255, 255, 255};
    h->AddRef();
    auto alive = this->alive;
    runLater([h, parent, background, alive] {
      if (config().controllerFails) {
        h->Invoke(E_FAIL, nullptr);
      } else {
        auto* c = new controller();
        c->view->parent = parent;
        c->view->alive = alive;
        c->background = background;
        stamp("controller");
        h->Invoke(S_OK, c);
        c->Release();
      }
      h->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* v) override {
    if (!*alive) return kGone;
    return *v = coDup(installedVersion()), S_OK;
  }
};

void recordIdentity() {
  using getFn = HRESULT(WINAPI*)(PWSTR*);
  // The identity is set through shell32, so a host that never loaded it has none; not loading it
  // here keeps its cost (some 15 ms under Wine) off such a host's start.
  HMODULE shell = GetModuleHandleW(L"shell32.dll");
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

std::wstring taken(HRESULT hr, LPWSTR value) {
  std::wstring out = FAILED(hr) ? L"failed" : value ? L"\"" + std::wstring(value) + L"\"" : L"null";
  CoTaskMemFree(value);
  return out;
}

// What an options object answers: its four values and the later option interfaces it has.
std::wstring optionsAnswers(ICoreWebView2EnvironmentOptions* options) {
  if (!options) return L"(none)";
  LPWSTR text = nullptr;
  BOOL sso = FALSE;
  std::wstring out = L"{arguments=" + taken(options->get_AdditionalBrowserArguments(&text), text);
  text = nullptr;
  out += L" language=" + taken(options->get_Language(&text), text);
  text = nullptr;
  out += L" target=" + taken(options->get_TargetCompatibleBrowserVersion(&text), text);
  HRESULT hr = options->get_AllowSingleSignOnUsingOSPrimaryAccount(&sso);
  out += L" sso=" + (FAILED(hr) ? std::wstring(L"failed") : std::to_wstring(sso)) + L" has=";
  const IID* later[] = {
      &IID_ICoreWebView2EnvironmentOptions2, &IID_ICoreWebView2EnvironmentOptions3,
      &IID_ICoreWebView2EnvironmentOptions4, &IID_ICoreWebView2EnvironmentOptions5,
      &IID_ICoreWebView2EnvironmentOptions6, &IID_ICoreWebView2EnvironmentOptions7,
      &IID_ICoreWebView2EnvironmentOptions8};
  for (size_t i = 0; i < std::size(later); ++i) {
    IUnknown* p = nullptr;
    if (SUCCEEDED(options->QueryInterface(*later[i], reinterpret_cast<void**>(&p))) && p) {
      out += std::to_wstring(i + 2);
      p->Release();
    }
  }
  return out + L"}";
}

// Which interfaces the completion handler answers besides IUnknown.
std::wstring handlerAnswers(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (!handler) return L"(none)";
  std::wstring out;
  struct named {
    const IID* iid;
    const wchar_t* name;
  } asked[] = {{&IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, L"completed"},
               {&IID_IAgileObject, L"agile"}};
  for (auto& a : asked) {
    IUnknown* p = nullptr;
    if (SUCCEEDED(handler->QueryInterface(*a.iid, reinterpret_cast<void**>(&p))) && p) {
      out += (out.empty() ? L"" : L"+") + std::wstring(a.name);
      p->Release();
    }
  }
  return out.empty() ? L"unknown-only" : out;
}

}  // namespace

#define QLM_EXPORT __attribute__((dllexport))

extern "C" {

// As the runtime's: (true, 0 for the installed runtime, the data folder, the caller's options,
// the loader's completion handler).
QLM_EXPORT HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool unknown, int runtimeType, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  auto called = std::chrono::steady_clock::now();
  stamp("create");
  bool remaking = afterBrowserExit;
  loadConfig();
  record(L"create unknown=" + std::to_wstring(unknown) + L" type=" + std::to_wstring(runtimeType) +
         L" data=" + (userDataFolder ? userDataFolder : L"(none)") + L" options=" +
         optionsAnswers(options) + L" handler=" + handlerAnswers(handler));
  recordIdentity();
  if (config().createFails) return E_FAIL;
  if (!handler) return E_POINTER;
  // The loader frees the DLL once this returns; like the runtime, the DLL keeps itself loaded
  // while it has work pending and browser objects alive.
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&CreateWebViewEnvironmentWithOptionsInternal),
                     &pinned);
  handler->AddRef();
  auto deliver = [handler, remaking] {
    if (config().environmentFails || (remaking && config().recreateFails)) {
      handler->Invoke(E_FAIL, nullptr);
    } else {
      afterBrowserExit = false;
      auto* env = new environment();
      stamp("environment");
      handler->Invoke(S_OK, env);
      env->Release();
    }
    handler->Release();
  };
  // The runtime answers on the thread that called, through its message loop (WebView2.idl's
  // threading notes, as vendored in leaanthony/idl2go 9ac5e8fc, lines ~590-602 and ~2535-2555).
  // A delay counts from the call, whatever the stand-in itself spent since.
  if (config().environmentDelayMs)
    runAt(called + std::chrono::milliseconds(config().environmentDelayMs), std::move(deliver));
  else
    runLater(std::move(deliver));
  return S_OK;
}

QLM_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
  record(L"can-unload");
  return S_FALSE;
}

QLM_EXPORT void CALLBACK RecordOpenedW(HWND, HINSTANCE, LPWSTR commandLine, int) {
  std::FILE* f = _wfopen((dllFolder + L"standin-opened.txt").c_str(), L"ab");
  if (!f) return;
  std::fputs(("opened " + utf8(commandLine ? commandLine : L"") + "\n").c_str(), f);
  std::fclose(f);
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = instance;
    dllFolder = folderOf(instance);
    hostFolder = folderOf(nullptr);
  }
  return TRUE;
}
