// The launcher window's browser in WebKitGTK, under the page host: the browser contract, what the
// page may not do, the page's security policy, a web process that dies, a failure that ends it,
// and the browser's own keys and gestures, which the player does not get.
#include "webkit_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "browser_contract.h"
#include "page.h"
#include "page_host.h"
#include "wait_for.h"
#include "x_session.h"
// Last: Xlib's macros None and Bool would break the declarations above.
#include <gdk/gdkx.h>

namespace {

using namespace std::chrono_literals;

// A web server on 127.0.0.1 that counts the requests it gets and answers each with a page: a
// navigation let through would leave the launcher's document for it. WebKit may open a
// connection ahead of a navigation's decision; only a request sent over one counts.
class countingServer {
 public:
  countingServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("no listening socket");
    base_ = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    thread_ = std::thread([this] {
      for (;;) {
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        pollfd p{c, POLLIN, 0};
        char head[4] = {};
        if (poll(&p, 1, 1000) == 1 && read(c, head, sizeof head) > 0) ++requests;
        std::string page = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>elsewhere</p>";
        ssize_t sent = write(c, page.data(), page.size());
        (void)sent;
        close(c);
      }
    });
  }
  ~countingServer() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path) const { return base_ + path; }
  std::atomic<int> requests{0};

 private:
  int fd_;
  std::string base_;
  std::thread thread_;
};

// Runs the main loop until the condition holds or the time is up.
template <typename Pred>
bool spinUntil(Pred ok, std::chrono::milliseconds limit = 20s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!ok()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
  }
  return true;
}

lnx::webkitWindow::options testWindow() {
  return {"Quellmar", 400, 300, 0, 0, {}};
}

// A page whose inline script runs: the launcher page's own policy allows only its hashed
// script, which is not the test's.
std::string testPage(const std::string& script) {
  return "<!doctype html><html><head><meta http-equiv=\"Content-Security-Policy\" "
         "content=\"default-src 'none'; script-src 'unsafe-inline'\"></head><body><script>" +
         script + "</script></body></html>";
}

// The contract's page as a script: calls go through the binding, other messages straight to
// the channel, and a wait for a reply is a wait for the host's call of window.__qlm.
struct webkitHarness {
  webkitHarness() { EXPECT_TRUE(gtk_init_check(nullptr, nullptr)); }
  std::unique_ptr<page::browser> open(const std::vector<pageStep>& s) {
    steps = s;
    auto b = lnx::webkitWindow::create(testWindow());
    w = b.get();
    return b;
  }
  std::string html() {
    nlohmann::json list = nlohmann::json::array();
    for (auto& s : steps) {
      static const char* kinds[] = {"post", "navigate", "await"};
      std::string text = s.text;
      if (s.what == pageStep::await)
        text = text.substr(text.find('(') + 1);  // "5," of "window.__qlm(5,"
      list.push_back({kinds[s.what], text});
    }
    return testPage("var steps = " + list.dump() + R"(;
      var channel = window.webkit.messageHandlers.qlmCall, waiting = null, replied = {};
      function next() {
        while (steps.length) {
          var s = steps.shift();
          if (s[0] === 'post') {
            var m = JSON.parse(s[1]);
            if (Array.isArray(m) && m.length === 4 && m[0] === 'qlmCall') qlmCall(m[1], m[2], m[3]);
            else channel.postMessage(m);
          } else if (s[0] === 'navigate') {
            location.href = s[1];
            setTimeout(next, 500);
            return;
          } else {
            var n = parseInt(s[1], 10);
            if (replied[n]) continue;
            waiting = n;
            return;
          }
        }
      }
      window.__qlm = function (n) {
        replied[n] = true;
        if (n === waiting) { waiting = null; setTimeout(next, 0); }
      };
      next();)");
  }
  bool onWindowThread() { return std::this_thread::get_id() == windowThread; }
  bool stayed() {
    const char* u = webkit_web_view_get_uri(w->webView());
    return u && std::string(u) == "about:blank";
  }

  std::vector<pageStep> steps;
  lnx::webkitWindow* w = nullptr;
  std::thread::id windowThread = std::this_thread::get_id();
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(WebkitWindow, BrowserContract, webkitHarness);

namespace {

// A call the page made, as the commands see it.
struct call {
  std::string method, params;
  bool operator==(const call&) const = default;
};

class WebkitWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  void SetUp() override {
    w = lnx::webkitWindow::create(testWindow());
    h = std::make_unique<page::host>(*w, [this](const std::string& m, std::string_view p) {
      std::lock_guard lock(mu);
      calls.push_back({m, std::string(p)});
      if (m == "init") return commands::reply(commands::result{{"version", "9.9.9"}});
      return commands::reply(commands::result{});
    });
    ASSERT_TRUE(h->bind());
  }
  void TearDown() override {
    h.reset();
    w.reset();
  }

  std::vector<call> recorded() {
    std::lock_guard lock(mu);
    return calls;
  }
  size_t count() { return recorded().size(); }

  void spinFor(std::chrono::milliseconds d) {
    spinUntil([] { return false; }, d);
  }

  std::string uri() {
    const char* u = webkit_web_view_get_uri(w->webView());
    return u ? u : "";
  }

  std::unique_ptr<lnx::webkitWindow> w;
  std::unique_ptr<page::host> h;
  std::mutex mu;
  std::vector<call> calls;
};

TEST_F(WebkitWindow, LauncherPageCallsInitAndTakesTheReply) {
  h->show(page::pageHTML());
  ASSERT_TRUE(spinUntil([&] { return count() > 0; }));
  EXPECT_EQ(recorded()[0], (call{"init", "{}"}));
  // The reply shows in the page: its text is asked for until the version is there.
  auto echoed = [&] {
    auto c = recorded();
    return c.size() > 1 && c.back().params.find("9.9.9") != std::string::npos;
  };
  for (int i = 0; i < 40 && !echoed(); ++i) {
    h->evaluate("window.qlmCall(99,'echo',document.body.innerText)");
    spinUntil(echoed, 250ms);
  }
  EXPECT_TRUE(echoed());
}

TEST_F(WebkitWindow, OnlyTheHostsOwnNavigationProceedsAndNoWindowOpens) {
  countingServer web;
  h->show(testPage(R"(
    var opened = window.open(')" +
                   web.url("/opened") + R"(');
    qlmCall(1, 'open', String(opened));
    var a = document.createElement('a');
    a.href = ')" + web.url("/blank") +
                   R"('; a.target = '_blank';
    document.body.appendChild(a); a.click();
    var b = document.createElement('a');
    b.href = ')" + web.url("/link") +
                   R"(';
    document.body.appendChild(b); b.click();
    location.href = ')" +
                   web.url("/script") + R"(';
    setTimeout(function () { qlmCall(2, 'after', location.href); }, 800);
  )"));
  ASSERT_TRUE(spinUntil([&] { return count() == 2; }));
  // Each call runs on a thread of its own: they may be recorded in either order.
  EXPECT_THAT(recorded(),
              testing::UnorderedElementsAre(call{"open", "null"}, call{"after", "about:blank"}));
  EXPECT_EQ(uri(), "about:blank");
  GList* tops = gtk_window_list_toplevels();
  EXPECT_EQ(g_list_length(tops), 1u);
  g_list_free(tops);

  // Loads the launcher did not ask for go nowhere either.
  webkit_web_view_load_html(w->webView(), testPage("qlmCall(3, 'foreign', '{}')").c_str(),
                            web.url("/").c_str());
  webkit_web_view_load_uri(w->webView(), web.url("/uri").c_str());
  spinFor(1500ms);
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(uri(), "about:blank");
  EXPECT_EQ(web.requests, 0);
}

TEST_F(WebkitWindow, MessagesThatAreNotCallsOfTheBindingAreDropped) {
  h->show(testPage(R"(
    var h = window.webkit.messageHandlers.qlmCall;
    h.postMessage(['qlmCall', 'x', 'm', '{}']);
    h.postMessage(['qlmCall', 1.5, 'm', '{}']);
    h.postMessage(['qlmCall', 1, 'm']);
    h.postMessage(['qlmCall', 1, 'm', {}]);
    h.postMessage(['other', 1, 'm', '{}']);
    h.postMessage('qlmCall');
    qlmCall(1, 'm', '{}', 'extra');
    qlmCall(7, 'last', '{}');
  )"));
  ASSERT_TRUE(spinUntil([&] { return count() > 0; }));
  spinFor(300ms);
  ASSERT_EQ(count(), 1u);
  EXPECT_EQ(recorded()[0], (call{"last", "{}"}));
}

TEST_F(WebkitWindow, PolicyBlocksEvalAndFunctionFromText) {
  h->show(testPage(R"(
    var r = [];
    try { eval('1'); r.push('eval ran'); } catch (e) { r.push('eval blocked'); }
    try { new Function('return 1')(); r.push('Function ran'); } catch (e) {
      r.push('Function blocked'); }
    qlmCall(1, 'csp', r.join(','));
  )"));
  ASSERT_TRUE(spinUntil([&] { return count() > 0; }));
  EXPECT_EQ(recorded()[0].params, "eval blocked,Function blocked");
}

// Records the type of each permission request a view is asked; an emission hook runs before any
// handler, so it sees every request whatever the handlers decide.
gboolean recordPermissionRequest(GSignalInvocationHint*, guint n, const GValue* params,
                                 gpointer asked) {
  if (n >= 2)
    static_cast<std::vector<std::string>*>(asked)->push_back(
        G_OBJECT_TYPE_NAME(g_value_get_object(&params[1])));
  return TRUE;  // stays for the next emission
}

TEST_F(WebkitWindow, EveryPermissionThePageAsksForIsRefused) {
  std::vector<std::string> asked;
  guint signal = g_signal_lookup("permission-request", WEBKIT_TYPE_WEB_VIEW);
  gulong hook = g_signal_add_emission_hook(signal, 0, recordPermissionRequest, &asked, nullptr);
  // Pointer lock is asked for only from a focused document.
  gdk_window_focus(gtk_widget_get_window(GTK_WIDGET(w->window())), GDK_CURRENT_TIME);
  // Each request answers "granted" or how it was refused; "unavailable" when WebKit does not
  // offer the interface to this document at all.
  h->show(testPage(R"(
    var outcomes = {}, waiting = 0;
    function ask(name, available, request) {
      if (!available) { outcomes[name] = 'unavailable'; return; }
      ++waiting;
      var answered = false;
      request(function (outcome) {
        if (answered) return;
        answered = true;
        outcomes[name] = outcome;
        if (--waiting === 0) qlmCall(2, 'outcomes', JSON.stringify(outcomes));
      });
    }
    function settled(promise, answer) {
      promise.then(function () { answer('granted'); }, function (e) { answer(e.name); });
    }
    window.askAll = function () {
      ask('geolocation', navigator.geolocation, function (answer) {
        navigator.geolocation.getCurrentPosition(function () { answer('granted'); },
          function (e) { answer(e.code === e.PERMISSION_DENIED ? 'denied' : 'error ' + e.code); });
      });
      ask('notifications', window.Notification, function (answer) {
        Notification.requestPermission().then(answer);
      });
      ask('media', navigator.mediaDevices, function (answer) {
        settled(navigator.mediaDevices.getUserMedia({audio: true, video: true}), answer);
      });
      ask('devices', navigator.mediaDevices, function (answer) {
        navigator.mediaDevices.enumerateDevices().then(function (d) {
          answer(d.some(function (x) { return x.label; }) ? 'granted' : 'denied');
        });
      });
      ask('clipboard', navigator.clipboard, function (answer) {
        settled(navigator.clipboard.readText(), answer);
      });
      ask('media keys', navigator.requestMediaKeySystemAccess, function (answer) {
        settled(navigator.requestMediaKeySystemAccess('org.w3.clearkey',
          [{initDataTypes: ['cenc'], videoCapabilities: [{contentType: 'video/mp4'}]}]), answer);
      });
      ask('storage access', document.requestStorageAccess, function (answer) {
        settled(document.requestStorageAccess(), answer);
      });
      ask('pointer lock', document.body.requestPointerLock, function (answer) {
        document.addEventListener('pointerlockchange', function () { answer('granted'); });
        document.addEventListener('pointerlockerror', function () { answer('denied'); });
        document.body.requestPointerLock();
      });
    };
    qlmCall(1, 'ready', '{}');
  )"));
  ASSERT_TRUE(spinUntil([&] { return count() == 1; }));
  // From the view, as a click's handler would: some requests need the user's gesture.
  h->evaluate("askAll()");
  bool answered = spinUntil([&] { return count() == 2; });
  g_signal_remove_emission_hook(signal, hook);
  ASSERT_TRUE(answered);

  // WebKit withholds most interfaces from the page's document (its origin is opaque, so it is no
  // secure context) and refuses some requests itself; the rest reach the view.
  auto outcomes = nlohmann::json::parse(recorded()[1].params);
  const std::map<std::string, std::set<std::string>> refusals = {
      {"geolocation", {"denied"}},
      {"notifications", {"denied"}},
      {"media", {"NotAllowedError", "unavailable"}},
      {"devices", {"denied", "unavailable"}},
      {"clipboard", {"NotAllowedError", "unavailable"}},
      {"media keys", {"NotAllowedError", "NotSupportedError", "unavailable"}},
      {"storage access", {"NotAllowedError", "unavailable"}},
      {"pointer lock", {"denied"}},
  };
  EXPECT_EQ(outcomes.size(), refusals.size()) << outcomes;
  for (auto& [name, refused] : refusals)
    EXPECT_TRUE(refused.count(outcomes.value(name, "")))
        << name << ": " << outcomes.value(name, "");
  // Pointer lock, which WebKit grants when the request is left unhandled, was asked of the view.
  EXPECT_NE(std::find(asked.begin(), asked.end(), "WebKitPointerLockPermissionRequest"),
            asked.end());
}

// The parent of a process, 0 when it cannot be read.
pid_t parentOf(pid_t p) {
  std::ifstream in("/proc/" + std::to_string(p) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = stat.rfind(')');  // the name in parentheses may hold spaces
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

bool descendsFromUs(pid_t p) {
  for (int depth = 0; p > 1 && depth < 16; ++depth) {
    p = parentOf(p);
    if (p == getpid()) return true;
  }
  return false;
}

// The web processes this test started, and no other program's.
std::vector<pid_t> webProcesses() {
  std::vector<pid_t> found;
  for (auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink(e.path() / "exe", ec);
    if (ec || exe.filename() != "WebKitWebProcess") continue;
    auto pid = static_cast<pid_t>(std::stoi(name));
    if (descendsFromUs(pid)) found.push_back(pid);
  }
  return found;
}

TEST_F(WebkitWindow, DeadWebProcessIsReportedAndThePageLoadedAgain) {
  h->show(page::pageHTML());
  ASSERT_TRUE(spinUntil([&] { return count() == 1; }));
  auto before = webProcesses();
  ASSERT_FALSE(before.empty());
  for (pid_t p : before) kill(p, SIGKILL);
  // The page asks for its start values again from a new web process.
  ASSERT_TRUE(spinUntil([&] { return count() == 2; }));
  EXPECT_EQ(recorded()[1].method, "init");
  GList* tops = gtk_window_list_toplevels();
  bool told = false;
  for (GList* t = tops; t; t = t->next) told = told || GTK_IS_MESSAGE_DIALOG(t->data);
  g_list_free(tops);
  EXPECT_TRUE(told);
}

// Counts what a window reports.
struct reportCounter : page::browserEvents {
  bool navigationStarting(std::optional<uint64_t>) override {
    ++reports;
    return true;
  }
  void navigationCompleted(std::optional<uint64_t>, bool, const std::string&) override {
    ++reports;
  }
  void messageReceived(const std::string&, secret::text) override {
    ++reports;
    ++messages;
  }
  void pageProcessEnded() override { ++reports; }
  void browserLost() override { ++reports; }
  void woken() override { ++reports; }
  int reports = 0, messages = 0;
};

// The message box on screen, if one shows.
GtkMessageDialog* shownMessageBox() {
  GList* tops = gtk_window_list_toplevels();
  GtkMessageDialog* found = nullptr;
  for (GList* t = tops; t; t = t->next)
    if (GTK_IS_MESSAGE_DIALOG(t->data) && gtk_widget_get_mapped(GTK_WIDGET(t->data)))
      found = GTK_MESSAGE_DIALOG(t->data);
  g_list_free(tops);
  return found;
}

// What the player saw while the box showed.
struct failSeen {
  bool shown = false;
  std::string text, title;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  bool modal = false, windowMapped = true;
  int reportsAtFail = 0;
};

void look(GtkMessageDialog* box, const lnx::webkitWindow& w, failSeen& seen) {
  seen.shown = true;
  gchar* text = nullptr;
  g_object_get(box, "text", &text, "message-type", &seen.type, nullptr);
  seen.text = text ? text : "";
  g_free(text);
  const char* title = gtk_window_get_title(GTK_WINDOW(box));
  seen.title = title ? title : "";
  seen.modal = gtk_window_get_modal(GTK_WINDOW(box));
  seen.windowMapped = gtk_widget_get_mapped(GTK_WIDGET(w.window()));
}

TEST(WebkitWindowFail, HidesTheWindowShowsTheBoxAndEndsTheLoopOnceThePlayerClosesIt) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  enum when { beforeRun, closedBeforeRun, duringRun };
  struct {
    const char* name;
    when at;
    void (*close)(GtkMessageDialog*);
  } cases[] = {
      {"before run, OK in the loop", beforeRun,
       [](GtkMessageDialog* b) {
         gtk_button_clicked(
             GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(b), GTK_RESPONSE_OK)));
       }},
      {"before run, closed before it", closedBeforeRun,
       [](GtkMessageDialog* b) { gtk_window_close(GTK_WINDOW(b)); }},
      {"during run, the box's close button", duringRun,
       [](GtkMessageDialog* b) { gtk_window_close(GTK_WINDOW(b)); }},
  };
  const std::string text = "Không hiển thị được trang: Quellmar sẽ đóng lại.";
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = lnx::webkitWindow::create(testWindow());
    reportCounter counter;
    w->attach(&counter);
    ASSERT_TRUE(w->openChannel("probe"));
    // A page that keeps posting: after the failure none of it may be reported.
    w->loadHtml(
        testPage("setInterval(function () { "
                 "window.webkit.messageHandlers.probe.postMessage(1); }, 20);"));
    ASSERT_TRUE(spinUntil([&] { return counter.messages > 0; }));

    failSeen seen;
    auto fail = [&] {
      w->fail(text);
      seen.reportsAtFail = counter.reports;
      w->wake();
    };
    if (c.at != duringRun) fail();
    if (c.at == closedBeforeRun) {
      GtkMessageDialog* box = nullptr;
      ASSERT_TRUE(spinUntil([&] { return (box = shownMessageBox()) != nullptr; }));
      look(box, *w, seen);
      spinUntil([] { return false; }, 300ms);
      c.close(box);
      ASSERT_TRUE(spinUntil([&] { return !shownMessageBox(); }));
    }

    // In the loop: the failure once the page has run a little longer, and the player's look at
    // the box, then its close, after a while. A watchdog ends a loop that would not end.
    struct loopState {
      std::function<void()> fail;
      decltype(c.close) close;
      lnx::webkitWindow* w;
      failSeen* seen;
      int ticks = 0;
      bool timedOut = false;
    } st{c.at == duringRun ? std::function<void()>(fail) : nullptr, c.close, w.get(), &seen};
    guint tick = g_timeout_add(
        50,
        [](gpointer p) -> gboolean {
          auto& s = *static_cast<loopState*>(p);
          ++s.ticks;
          if (s.fail && s.ticks == 5) s.fail();
          GtkMessageDialog* box = shownMessageBox();
          if (box && !s.seen->shown) look(box, *s.w, *s.seen);
          if (box && s.ticks >= 15) s.close(box);
          return G_SOURCE_CONTINUE;
        },
        &st);
    guint dog = g_timeout_add(
        20000,
        [](gpointer p) -> gboolean {
          static_cast<loopState*>(p)->timedOut = true;
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        &st);
    auto start = std::chrono::steady_clock::now();
    w->run();
    auto ran = std::chrono::steady_clock::now() - start;
    g_source_remove(tick);
    if (!st.timedOut) g_source_remove(dog);

    EXPECT_FALSE(st.timedOut);
    if (c.at == closedBeforeRun)
      EXPECT_LT(ran, 500ms) << "run() did not return at once";
    else
      EXPECT_GE(st.ticks, 15) << "run() returned before the box was closed";
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.title, "Quellmar");
    EXPECT_EQ(seen.type, GTK_MESSAGE_ERROR);
    EXPECT_TRUE(seen.modal);
    EXPECT_FALSE(seen.windowMapped);
    EXPECT_FALSE(shownMessageBox());
    // Nothing was reported since: not the page's messages, not the wake.
    EXPECT_EQ(counter.reports, seen.reportsAtFail);
    w->close();
  }
}

// xdotool's input, through the X server as a player's; the loop runs meanwhile.
bool xdotool(const std::vector<std::string>& args) {
  childProcess tool("/usr/bin/xdotool", args);
  std::optional<int> status;
  if (!spinUntil([&] { return (status = tool.waitFor(0ms)).has_value(); }, 30s)) return false;
  return WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Xvfb has no touchpad or touch screen: gestures come as GDK's events from a device that says it
// is one, straight into GTK.
GdkDevice* fakeDevice(GdkInputSource source) {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  static std::map<GdkInputSource, GdkDevice*> made;
  GdkDevice*& d = made[source];
  if (!d)
    d = GDK_DEVICE(g_object_new(G_OBJECT_TYPE(pointer), "display", display, "device-manager",
                                gdk_display_get_device_manager(display), "name", "test gestures",
                                "type", GDK_DEVICE_TYPE_SLAVE, "input-source", source, "input-mode",
                                GDK_MODE_SCREEN, "has-cursor", FALSE, "device-id",
                                900 + int(source), "seat", seat, nullptr));
  return d;
}

void sendToView(GtkWidget* view, GdkEvent* e, GdkDevice* source) {
  gdk_event_set_device(
      e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gdk_event_set_source_device(e, source);
  gtk_main_do_event(e);
  gdk_event_free(e);
  spinUntil([] { return false; }, 15ms);
}

// Two fingers spreading to three times their distance on a touchpad, then on a touch screen.
void pinchOut(GtkWidget* view) {
  GdkWindow* win = gtk_widget_get_window(view);
  for (int i = 0; i <= 10; ++i) {
    GdkEvent* e = gdk_event_new(GDK_TOUCHPAD_PINCH);
    e->touchpad_pinch.window = GDK_WINDOW(g_object_ref(win));
    e->touchpad_pinch.phase = i == 0    ? GDK_TOUCHPAD_GESTURE_PHASE_BEGIN
                              : i == 10 ? GDK_TOUCHPAD_GESTURE_PHASE_END
                                        : GDK_TOUCHPAD_GESTURE_PHASE_UPDATE;
    e->touchpad_pinch.n_fingers = 2;
    e->touchpad_pinch.x = e->touchpad_pinch.x_root = 200;
    e->touchpad_pinch.y = e->touchpad_pinch.y_root = 150;
    e->touchpad_pinch.scale = 1 + 0.2 * i;
    e->touchpad_pinch.time = 1000 + 20 * i;
    sendToView(view, e, fakeDevice(GDK_SOURCE_TOUCHPAD));
  }
  auto touch = [&](GdkEventType type, intptr_t finger, double x, guint32 time) {
    GdkEvent* e = gdk_event_new(type);
    e->touch.window = GDK_WINDOW(g_object_ref(win));
    e->touch.sequence = reinterpret_cast<GdkEventSequence*>(finger);
    e->touch.x = e->touch.x_root = x;
    e->touch.y = e->touch.y_root = 150;
    e->touch.time = time;
    e->touch.emulating_pointer = finger == 1;
    sendToView(view, e, fakeDevice(GDK_SOURCE_TOUCHSCREEN));
  };
  touch(GDK_TOUCH_BEGIN, 1, 180, 2000);
  touch(GDK_TOUCH_BEGIN, 2, 220, 2010);
  for (int i = 1; i <= 10; ++i) {
    touch(GDK_TOUCH_UPDATE, 1, 180 - 8 * i, 2010 + 20 * i);
    touch(GDK_TOUCH_UPDATE, 2, 220 + 8 * i, 2015 + 20 * i);
  }
  touch(GDK_TOUCH_END, 1, 100, 2300);
  touch(GDK_TOUCH_END, 2, 300, 2310);
}

// Every window or popup of the process other than the launcher's that shows while it lives,
// and the popovers over the launcher's window (GTK's emoji chooser is one). A dialog is
// answered at once: it may be running a loop of its own.
class otherWindows {
 public:
  explicit otherWindows(lnx::webkitWindow& w) : w_(w) { source_ = g_timeout_add(20, look, this); }
  ~otherWindows() { g_source_remove(source_); }
  const std::set<std::string>& seen() const { return seen_; }

 private:
  static gboolean look(gpointer self) {
    auto* o = static_cast<otherWindows*>(self);
    GtkWidget* ours = GTK_WIDGET(o->w_.window());
    GList* tops = gtk_window_list_toplevels();
    std::vector<GtkDialog*> dialogs;
    for (GList* t = tops; t; t = t->next) {
      GtkWidget* top = GTK_WIDGET(t->data);
      if (top == ours || !gtk_widget_get_mapped(top)) continue;
      o->seen_.insert(G_OBJECT_TYPE_NAME(top));
      if (GTK_IS_DIALOG(top)) dialogs.push_back(GTK_DIALOG(top));
    }
    g_list_free(tops);
    for (GtkDialog* d : dialogs) gtk_dialog_response(d, GTK_RESPONSE_CANCEL);
    GList* inside = gdk_window_get_children(gtk_widget_get_window(ours));
    for (GList* c = inside; c; c = c->next) {
      gpointer owner = nullptr;
      gdk_window_get_user_data(GDK_WINDOW(c->data), &owner);
      if (gdk_window_is_visible(GDK_WINDOW(c->data)) && owner != o->w_.webView())
        o->seen_.insert("popover");
    }
    g_list_free(inside);
    return G_SOURCE_CONTINUE;
  }

  lnx::webkitWindow& w_;
  guint source_;
  std::set<std::string> seen_;
};

// Lets every navigation through and counts them, keeps the page's last message.
struct pageWatch : page::browserEvents {
  bool navigationStarting(std::optional<uint64_t>) override {
    ++navigations;
    return true;
  }
  void navigationCompleted(std::optional<uint64_t>, bool, const std::string&) override {}
  void messageReceived(const std::string&, secret::text json) override {
    last = nlohmann::json::parse(std::string(json.view()), nullptr, false);
    ++messages;
  }
  void pageProcessEnded() override {}
  void browserLost() override {}
  void woken() override {}
  int navigations = 0, messages = 0;
  nlohmann::json last;
};

TEST(WebkitWindowInput, TheBrowsersOwnKeysAndGesturesDoNothingWhileEditingWorks) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  auto w = lnx::webkitWindow::create(testWindow());
  pageWatch page;
  w->attach(&page);
  ASSERT_TRUE(w->openChannel("probe"));
  // Two entries of its own history to go back to, a mark that a reload would lose, and a record
  // of everything that would tell of a history move, a print, a zoom or a new size.
  w->loadHtml(testPage(R"(
    document.body.insertAdjacentHTML('afterbegin', '<input id="f"><input id="g">');
    var mark = 'kept', events = [], keys = [], ctrlWheels = 0;
    history.pushState(1, '', '#one');
    history.pushState(2, '', '#two');
    ['popstate', 'hashchange', 'beforeprint', 'afterprint', 'resize', 'pagehide'].forEach(
      function (n) { addEventListener(n, function () { events.push(n); }); });
    addEventListener('keydown', function (e) {
      if (['Control', 'Shift', 'Alt'].indexOf(e.key) < 0) keys.push(e.key);
    });
    addEventListener('wheel', function (e) { if (e.ctrlKey) ++ctrlWheels; });
    window.state = function () {
      window.webkit.messageHandlers.probe.postMessage({mark: mark, hash: location.hash,
        events: events, keys: keys, ctrlWheels: ctrlWheels, scale: visualViewport.scale,
        width: innerWidth, f: f.value, g: g.value, focused: document.activeElement.id});
      keys = [];
    };
    state();
  )"));
  ASSERT_TRUE(spinUntil([&] { return page.messages > 0; }));
  int navigationsAtLoad = page.navigations;
  // WebKit hands the web process one key at a time, the next once the last was handled, while an
  // evaluation goes at once: the state is asked for again until the keys sent and the turns of
  // the wheel with Ctrl have all come. Its keys are those of every answer; the rest is the last's,
  // read after the last key.
  auto state = [&](size_t keysSent, int ctrlWheels) {
    nlohmann::json keys = nlohmann::json::array(), last;
    auto end = std::chrono::steady_clock::now() + 20s;
    do {
      spinUntil([] { return false; }, 300ms);
      int before = page.messages;
      w->evaluate("state()");
      if (!spinUntil([&] { return page.messages > before; })) {
        ADD_FAILURE() << "the page did not answer";
        break;
      }
      last = page.last;
      for (auto& k : last["keys"]) keys.push_back(k);
    } while ((keys.size() < keysSent || last["ctrlWheels"] < ctrlWheels) &&
             std::chrono::steady_clock::now() < end);
    last["keys"] = keys;
    return last;
  };

  otherWindows others(*w);
  std::string xid =
      std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(w->window()))));
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", xid}));
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", xid, "200", "150"}));

  // A browser's keys, with the focus on the page and in no field: there Backspace was "back".
  const std::vector<std::string> browserKeys = {
      "ctrl+p", "ctrl+f",       "F3",        "ctrl+g",     "F5",
      "ctrl+r", "ctrl+shift+r", "ctrl+plus", "ctrl+equal", "ctrl+minus",
      "ctrl+0", "alt+Left",     "alt+Right", "BackSpace",  "shift+BackSpace",
      "F11",    "Menu",         "shift+F10"};
  std::vector<std::string> args = {"key", "--delay", "60"};
  args.insert(args.end(), browserKeys.begin(), browserKeys.end());
  ASSERT_TRUE(xdotool(args));
  // The mouse's back and forward buttons, Ctrl with the wheel both ways, the right button.
  ASSERT_TRUE(xdotool({"click", "8", "click", "9", "keydown", "ctrl", "click", "4", "click", "4",
                       "click", "5", "click", "5", "keyup", "ctrl", "click", "3"}));
  pinchOut(GTK_WIDGET(w->webView()));
  w->evaluate("print()");

  const nlohmann::json pageKeys = {
      "p", "f", "F3",        "g",          "F5",        "r",         "R",   "+",           "=",
      "-", "0", "ArrowLeft", "ArrowRight", "Backspace", "Backspace", "F11", "ContextMenu", "F10"};
  auto after = state(pageKeys.size(), 4);
  // Every key reached the page, which could have used it.
  EXPECT_EQ(after["keys"], pageKeys);
  EXPECT_EQ(after["ctrlWheels"], 4);
  // None of it was the browser's to act on.
  EXPECT_EQ(after["mark"], "kept");
  EXPECT_EQ(page.navigations, navigationsAtLoad);
  EXPECT_EQ(after["hash"], "#two");
  EXPECT_EQ(after["events"], nlohmann::json::array());
  EXPECT_EQ(webkit_web_view_get_zoom_level(w->webView()), 1.0);
  EXPECT_EQ(after["scale"], 1);
  EXPECT_EQ(after["width"], 400);
  EXPECT_EQ(others.seen(), std::set<std::string>{});

  // Typing, select all, copy and paste, Tab, the arrows, Space and Enter work in a field, and
  // GTK's emoji keys leave the typing in it.
  w->evaluate("f.focus()");
  ASSERT_TRUE(xdotool({"type", "--delay", "40", "abc"}));
  ASSERT_TRUE(
      xdotool({"key", "--delay", "60", "ctrl+a", "ctrl+c", "Tab", "ctrl+v", "ctrl+a", "x", "Left",
               "y", "space", "ctrl+period", "z", "ctrl+semicolon", "Return", "Down"}));
  const nlohmann::json fieldKeys = {"a", "b",         "c", "a", "c", "Tab",   "v",        "a",
                                    "x", "ArrowLeft", "y", " ", "z", "Enter", "ArrowDown"};
  auto typed = state(fieldKeys.size(), 0);
  EXPECT_EQ(typed["f"], "abc");
  EXPECT_EQ(typed["g"], "y zx");
  EXPECT_EQ(typed["focused"], "g");
  EXPECT_EQ(typed["keys"], fieldKeys);
  EXPECT_EQ(others.seen(), std::set<std::string>{});
  EXPECT_EQ(typed["mark"], "kept");
}

}  // namespace
