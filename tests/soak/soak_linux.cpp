// quellmar-soak: the Linux launcher driven for minutes or hours as a player drives it, on an Xvfb
// server of its own under openbox, against the development game server in chaos mode, with the
// X11 stand-in player in chaos mode as its `ruffle`.
//
//   quellmar-soak --launcher PATH --player PATH --server PATH --out DIR [--minutes M] [--seed S]
//                 [--sample-ms N] [--sanitizers]
//   quellmar-soak record-open FILE URL     (the desktop's web browser during a soak)
//
// xdotool clicks anywhere in the window, presses keys, types (Vietnamese and long texts too),
// logs in, plays, logs out, closes games and crash boxes and, now and then, the launcher, which is
// started again. A sampler notes every few seconds the launcher's PSS and its web processes',
// its descriptors, threads and child processes, the players and helpers alive and those not on
// screen, and how long the window takes to answer _NET_WM_PING. At the end: the launcher's own
// exit, no player left running that is not on screen, helpers gone with their games, the settings
// never torn and the password in no file.
//
// DIR gets samples.csv, events.log ("<unix ms> <kind> <text>"), checks.txt (one "PASS|FAIL ..."
// line each) and player-fates.txt; soak_report turns them into the verdict.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "soak_proc.h"
#include "x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace soak;

extern char** environ;

namespace {

// ---- records ----

std::mutex recordMu;
std::ofstream eventsFile, checksFile;
bool checksFailed = false;

void event(const std::string& kind, const std::string& text = "") {
  std::lock_guard lock(recordMu);
  eventsFile << unixMs() << " " << kind << (text.empty() ? "" : " " + text) << "\n";
  eventsFile.flush();
}

void check(bool ok, const std::string& text) {
  std::lock_guard lock(recordMu);
  checksFile << (ok ? "PASS " : "FAIL ") << text << "\n";
  checksFile.flush();
  if (!ok) checksFailed = true;
  std::fprintf(stderr, "soak: %s %s\n", ok ? "PASS" : "FAIL", text.c_str());
}

// ---- processes ----

// Starts a program with extra environment variables; its standard output into `outFd` when not
// -1. Every descriptor of ours but those stays here.
pid_t spawn(const std::string& exe, const std::vector<std::string>& args,
            const std::vector<std::pair<std::string, std::string>>& env, int outFd = -1,
            int errFd = -1) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    bool replaced = false;
    for (auto& [k, v] : env) replaced |= kv.compare(0, k.size() + 1, k + "=") == 0;
    if (!replaced) vars.push_back(kv);
  }
  for (auto& [k, v] : env)
    if (!v.empty()) vars.push_back(k + "=" + v);
  std::vector<char*> argv{const_cast<char*>(exe.c_str())}, envp;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(outFd >= 0 ? outFd : null, 1);
    dup2(errFd >= 0 ? errFd : 2, 2);
    for (int fd = 3; fd < 4096; ++fd) close(fd);
    execve(exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Everything that ends below us is reaped here: the launcher, and as subreaper the players,
// helpers and web processes it leaves. The launcher's status is kept for the driver.
class reaper {
 public:
  void take() {
    for (;;) {
      int status = 0;
      pid_t p = waitpid(-1, &status, WNOHANG);
      if (p <= 0) return;
      std::lock_guard lock(mu_);
      ended_[p] = status;
    }
  }
  std::optional<int> statusOf(pid_t pid) {
    take();
    std::lock_guard lock(mu_);
    auto it = ended_.find(pid);
    if (it == ended_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::mutex mu_;
  std::map<pid_t, int> ended_;
};

reaper reaped;

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

struct runResult {
  int code = -1;
  std::string out;
};

// A tool's standard output once it has ended (killed after `limit`).
runResult runTool(const std::vector<std::string>& argv, std::chrono::milliseconds limit = 20s) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  pid_t pid = spawn(argv[0], {argv.begin() + 1, argv.end()}, {}, fds[1]);
  close(fds[1]);
  runResult r;
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    char buf[4096];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, size_t(n));
  }
  close(fds[0]);
  for (int i = 0; i < 2000; ++i) {
    if (auto s = reaped.statusOf(pid)) {
      r.code = WIFEXITED(*s) ? WEXITSTATUS(*s) : -1;
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  return r;
}

bool xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  return runTool(args).code == 0;
}

// ---- X11 ----

// One connection for one thread.
struct xConnection {
  Display* d = XOpenDisplay(nullptr);
  ~xConnection() {
    if (d) XCloseDisplay(d);
  }
  Atom atom(const char* name) const { return XInternAtom(d, name, False); }
  Window root() const { return DefaultRootWindow(d); }

  std::vector<unsigned long> cardinals(Window w, Atom prop, Atom type) const {
    Atom actual = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d, w, prop, 0, 4096, False, type, &actual, &format, &n, &after, &data) ==
            Success &&
        data && format == 32)
      out.assign(reinterpret_cast<unsigned long*>(data),
                 reinterpret_cast<unsigned long*>(data) + n);
    if (data) XFree(data);
    return out;
  }

  // The windows openbox manages, with the process each says it belongs to.
  std::vector<std::pair<Window, pid_t>> clients() const {
    std::vector<std::pair<Window, pid_t>> out;
    for (unsigned long w : cardinals(root(), atom("_NET_CLIENT_LIST"), XA_WINDOW)) {
      auto pid = cardinals(Window(w), atom("_NET_WM_PID"), XA_CARDINAL);
      out.push_back({Window(w), pid.empty() ? 0 : pid_t(pid[0])});
    }
    return out;
  }

  bool viewable(Window w) const {
    XWindowAttributes a{};
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  }

  // Asks the window manager to close the window, as its title bar's close button does
  // (_NET_CLOSE_WINDOW, from a user's action).
  void closeByWindowManager(Window w) const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom("_NET_CLOSE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // a user's action
    XSendEvent(d, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
  }
};

// Errors about windows that went away in between are expected here.
int ignoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

// ---- the page as the screen shows it (the positions of tests/linux/e2e_test.cpp) ----

constexpr uint32_t kField = 0x63596b;   // text fields and the quality list
constexpr uint32_t kLogout = 0x7a2b1d;  // the log-out button

struct page {
  int width = 0, height = 0;
  std::vector<uint32_t> px;

  static page of(const xConnection& x, Window w) {
    page p;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x.d, w, &a) || a.map_state != IsViewable) return p;
    if (XImage* img = XGetImage(x.d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap)) {
      p.width = a.width;
      p.height = a.height;
      p.px.resize(size_t(a.width) * a.height);
      for (int y = 0; y < a.height; ++y)
        for (int x0 = 0; x0 < a.width; ++x0)
          p.px[size_t(y) * a.width + x0] = uint32_t(XGetPixel(img, x0, y) & 0xffffff);
      XDestroyImage(img);
    }
    return p;
  }
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xff000000;
    return px[size_t(y) * width + x];
  }
  int contentLeft() const { return width - 22 - 360 + 1 + 33; }
  int contentRight() const { return width - 22 - 1 - 33; }
  std::vector<std::pair<int, int>> runs(int x, uint32_t colour, int minLength) const {
    std::vector<std::pair<int, int>> out;
    int top = -1;
    for (int y = 0; y <= height; ++y) {
      bool in = y < height && at(x, y) == colour;
      if (in && top < 0) top = y;
      if (!in && top >= 0) {
        if (y - top >= minLength) out.push_back({top, y});
        top = -1;
      }
    }
    return out;
  }
  std::vector<std::pair<int, int>> loginFields() const {
    return runs(contentLeft() + 4, kField, 30);
  }
  std::vector<std::pair<int, int>> qualityList() const {
    return runs(contentRight() - 40, kField, 20);
  }
  // The account and password fields (and the server's, without a server file) run across the
  // panel; the play view's quality list does not reach its left edge.
  bool loginView() const { return loginFields().size() >= 2; }
  bool playView() const { return loginFields().empty() && qualityList().size() == 1; }
  int closeOnPlayLine() const { return qualityList()[0].first - 1 - 6 - 10; }
  int fullscreenLine() const { return closeOnPlayLine() - 26; }
  int playX() const { return (contentLeft() + contentRight()) / 2; }
  int playY() const { return fullscreenLine() - 10 - 14 - 65; }
  // The middle of the pixels of one colour, when there are enough of them.
  std::optional<std::pair<int, int>> centreOf(uint32_t colour, int atLeast) const {
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y) == colour) {
          sx += x;
          sy += y;
          ++n;
        }
    if (n < atLeast) return std::nullopt;
    return std::pair<int, int>{int(sx / n), int(sy / n)};
  }
};

// What the page shows, for the events: the fields and lists found.
std::string viewText(const page& p) {
  return std::to_string(p.width) + "x" + std::to_string(p.height) + " fields " +
         std::to_string(p.loginFields().size()) + " lists " +
         std::to_string(p.qualityList().size());
}

// ---- the run ----

struct options {
  fs::path launcher, player, server, out;
  double minutes = 30;
  std::uint64_t seed = 1;
  int sampleMs = 5000;
  bool sanitizers = false;
};

const std::string kAccount = "soak";
const std::string kPassword = "mật-khẩu-soak-7";

const std::vector<std::string> kKeys = {
    "Tab",    "shift+Tab",    "Return",     "space",  "Escape", "Up",     "Down",
    "Left",   "Right",        "BackSpace",  "ctrl+a", "Delete", "Home",   "End",
    "ctrl+c", "ctrl+v",       "ctrl+z",     "F5",     "ctrl+r", "ctrl+p", "ctrl+f",
    "F3",     "ctrl+plus",    "ctrl+minus", "ctrl+0", "F12",    "F7",     "alt+Left",
    "ctrl+w", "ctrl+shift+i", "Menu",       "F1"};

std::vector<std::string> typedTexts() {
  std::string longText;
  for (int i = 0; i < 12; ++i)
    longText += "Trò chơi Quellmar số " + std::to_string(i) + " rất hay; ";
  std::string ascii(600, 'x');
  return {"Xin chào các bạn",
          "Đường đến vinh quang",
          "Người chơi mới",
          "ứng dụng ậm ừ ẩn ờ ự ỹ",
          "soak",
          "Test",
          "127.0.0.1:1",
          "<script>alert(1)</script>",
          "' OR 1=1 --",
          "%s%s%n \\\\ \" '",
          "   ",
          longText,
          ascii};
}

class soakRun {
 public:
  explicit soakRun(options o) : o_(std::move(o)), luck_(o_.seed) {}
  int run();

 private:
  // setup
  void prepare();
  void startServer();
  // lives of the launcher
  void startLauncher();
  bool launcherRunning();
  void endOfLife(int status);
  std::optional<Window> launcherWindow(const xConnection& x) const;
  // what the player does
  void act(xConnection& x);
  void activate(Window w) { xdotool({"windowactivate", "--sync", std::to_string(w)}); }
  void clickIn(Window w, int cx, int cy) {
    xdotool({"mousemove", "--sync", "--window", std::to_string(w), std::to_string(cx),
             std::to_string(cy), "click", "1"});
  }
  // In a run of ten minutes or more, its first 60% are one life of the launcher, which the growth
  // verdict needs: the player does not close the launcher meanwhile.
  bool calm() const {
    return o_.minutes >= 10 &&
           std::chrono::steady_clock::now() <
               runStart_ + std::chrono::milliseconds(long(o_.minutes * 0.6 * 60000));
  }
  page look(xConnection& x, Window w);
  bool login(xConnection& x, Window w);
  bool play(xConnection& x, Window w);
  bool logout(xConnection& x, Window w);
  // what is looked at
  void sampler();
  void settingsWatch();
  std::set<pid_t> players(const std::map<pid_t, procInfo>& t) const;
  std::set<pid_t> helpers(const std::map<pid_t, procInfo>& t) const;
  std::set<pid_t> unseenPlayers(const xConnection& x, const std::map<pid_t, procInfo>& t) const;
  std::optional<long> ping(xConnection& x, Window w);
  void readFates();
  // the end
  void finish();

  options o_;
  chance luck_;
  fs::path app_, home_, config_, settings_;
  std::chrono::steady_clock::time_point runStart_ = std::chrono::steady_clock::now();
  pid_t server_ = -1;
  int port_ = 0;
  std::thread serverOut_;

  std::mutex mu_;  // guards launcher_ and life_
  pid_t launcher_ = -1;
  int life_ = -1;
  std::chrono::steady_clock::time_point lifeStart_;
  int crashes_ = 0, lives_ = 0;
  std::string lastExit_ = "none";

  struct leftPlayer {
    int life;
    std::chrono::steady_clock::time_point deadline;
  };
  std::mutex leftMu_;
  std::map<pid_t, leftPlayer> leftBehind_;  // players of ended lives not yet seen or gone
  long leftUnseen_ = 0;
  void watchLeftBehind(const xConnection& x, const std::map<pid_t, procInfo>& t);

  std::map<pid_t, std::chrono::steady_clock::time_point> unseenSince_;  // the sampler's
  std::set<pid_t> unseenNoted_;
  void noteUnseen(const std::set<pid_t>& now);

  std::atomic<bool> stop_{false};
  std::atomic<long> settingsReads_{0}, settingsTorn_{0};
  size_t fatesSeen_ = 0;
  std::ofstream samples_;
};

void soakRun::prepare() {
  fs::remove_all(o_.out);
  fs::create_directories(o_.out);
  app_ = o_.out / "app";
  home_ = o_.out / "home";
  config_ = home_ / ".config";
  settings_ = config_ / "Quellmar" / "config.json";
  fs::create_directories(app_);
  fs::copy_file(o_.launcher, app_ / "quellmar");
  fs::copy_file(o_.player, app_ / "ruffle");
  for (const char* d : {".config", ".cache", ".local/share/applications", ".local/state"})
    fs::create_directories(home_ / d);
  if (o_.sanitizers) fs::create_directories(o_.out / "asan");
  eventsFile.open(o_.out / "events.log");
  checksFile.open(o_.out / "checks.txt");

  // The desktop's web browser is this program, which only notes the address: the page's links
  // must not start a real browser on the soak's display.
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = 0;
  std::ofstream(home_ / ".local/share/applications/soak-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Soak browser\nExec=" << self << " record-open "
      << (o_.out / "opened.txt").string() << " %u\nMimeType=x-scheme-handler/http;"
      << "x-scheme-handler/https;\nNoDisplay=true\n";
  std::ofstream(config_ / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/http=soak-browser.desktop\n"
      << "x-scheme-handler/https=soak-browser.desktop\n";
}

void soakRun::startServer() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  server_ = spawn(o_.server,
                  {"--port", "0", "--account", kAccount + ":" + kPassword, "--name", "Máy chủ soak",
                   "--online", "12", "--chaos", std::to_string(o_.seed)},
                  {}, fds[1]);
  close(fds[1]);
  std::promise<int> port;
  auto got = port.get_future();
  serverOut_ = std::thread([this, fd = fds[0], port = std::move(port)]() mutable {
    FILE* in = fdopen(fd, "r");
    char line[4096];
    bool first = true;
    while (in && std::fgets(line, sizeof line, in)) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (first) {
        first = false;
        auto colon = l.rfind(':');
        port.set_value(colon == std::string::npos ? 0 : std::atoi(l.c_str() + colon + 1));
        continue;
      }
      // "chaos <n> <name>"
      if (l.rfind("chaos ", 0) == 0) event("server", l.substr(6));
    }
    if (first) port.set_value(0);
    if (in) fclose(in);
  });
  if (got.wait_for(20s) != std::future_status::ready || (port_ = got.get()) <= 0)
    throw std::runtime_error("the game server did not start");
  std::ofstream(app_ / "server.txt") << "# the soak's game server\n127.0.0.1:" << port_ << "\n";
  event("server-start",
        "127.0.0.1:" + std::to_string(port_) + " chaos seed " + std::to_string(o_.seed));
}

void soakRun::startLauncher() {
  std::vector<std::pair<std::string, std::string>> env = {
      {"HOME", home_.string()},
      {"XDG_CONFIG_HOME", config_.string()},
      {"XDG_CACHE_HOME", (home_ / ".cache").string()},
      {"XDG_DATA_HOME", (home_ / ".local/share").string()},
      {"XDG_STATE_HOME", (home_ / ".local/state").string()},
      {"QLM_STANDIN_SCRIPT",
       "chaos " + std::to_string(o_.seed) + " " + (o_.out / "player-fates.txt").string()},
      {"QLM_STANDIN_MAX_MS", "900000"},
      {"WAYLAND_DISPLAY", ""},
  };
  if (o_.sanitizers) {
    env.push_back({"ASAN_OPTIONS", "log_path=" + (o_.out / "asan" / "asan").string() +
                                       ":detect_leaks=1:abort_on_error=0"});
    env.push_back(
        {"UBSAN_OPTIONS", "print_stacktrace=1:log_path=" + (o_.out / "asan" / "ubsan").string()});
  }
  std::lock_guard lock(mu_);
  int err = open((o_.out / "launcher-stderr.txt").c_str(),
                 O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  launcher_ = spawn((app_ / "quellmar").string(), {}, env, -1, err);
  if (err >= 0) close(err);
  life_ = ++lives_;
  lifeStart_ = std::chrono::steady_clock::now();
  event("life-start", std::to_string(life_) + " pid " + std::to_string(launcher_));
}

bool soakRun::launcherRunning() {
  pid_t pid;
  {
    std::lock_guard lock(mu_);
    pid = launcher_;
  }
  if (pid <= 0) return false;
  if (auto s = reaped.statusOf(pid)) {
    endOfLife(*s);
    return false;
  }
  return true;
}

void soakRun::endOfLife(int status) {
  {
    // Each player the launcher leaves must show something or end within the time the slowest
    // fate takes to show (40 s) and a failed load to be ended; the sampler keeps watch.
    auto left = players(processTable());
    std::lock_guard lock(leftMu_);
    for (pid_t p : left)
      if (!leftBehind_.count(p)) leftBehind_[p] = {life_, std::chrono::steady_clock::now() + 75s};
  }
  std::lock_guard lock(mu_);
  bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!clean) ++crashes_;
  lastExit_ = describeStatus(status);
  event(clean ? "life-end" : "crash", std::to_string(life_) + " " + describeStatus(status));
  launcher_ = -1;
  life_ = -1;
}

std::optional<Window> soakRun::launcherWindow(const xConnection& x) const {
  pid_t pid = launcher_;
  std::optional<Window> best;
  int area = 0;
  for (auto [w, p] : x.clients()) {
    if (p != pid || !x.viewable(w)) continue;
    XWindowAttributes a{};
    XGetWindowAttributes(x.d, w, &a);
    if (a.width * a.height > area) {
      area = a.width * a.height;
      best = w;
    }
  }
  return best;
}

page soakRun::look(xConnection& x, Window w) {
  // Away from the fields and buttons first: the one under the pointer changes its colour.
  xdotool({"mousemove", "--sync", "--window", std::to_string(w), "4", "4"});
  std::this_thread::sleep_for(150ms);
  return page::of(x, w);
}

bool soakRun::login(xConnection& x, Window w) {
  page p = look(x, w);
  if (!p.loginView()) return false;
  auto fields = p.loginFields();
  // With the server file there are the account and the password; the last two fields.
  auto account = fields[fields.size() - 2], password = fields.back();
  clickIn(w, p.contentLeft() + 150, (account.first + account.second) / 2);
  xdotool({"key", "ctrl+a"});
  xdotool({"type", "--delay", "20", kAccount});
  clickIn(w, p.contentLeft() + 150, (password.first + password.second) / 2);
  xdotool({"key", "ctrl+a"});
  xdotool({"type", "--delay", "20", kPassword});
  xdotool({"key", "Return"});
  return true;
}

bool soakRun::play(xConnection& x, Window w) {
  page p = look(x, w);
  if (!p.playView()) return false;
  const int boxX = p.contentLeft() + 60;
  // Close on play now and then: the launcher closes and is started again.
  bool closeWanted = !calm() && luck_.odds(0.04);
  auto cfg = nlohmann::json::parse(fileText(settings_.string()), nullptr, false);
  bool closeNow = cfg.is_object() && cfg.value("closeOnPlay", true);
  if (closeNow != closeWanted) {
    clickIn(w, boxX, p.closeOnPlayLine());
    std::this_thread::sleep_for(300ms);
  }
  if (luck_.odds(0.15)) {
    clickIn(w, boxX, p.fullscreenLine());
    std::this_thread::sleep_for(200ms);
  }
  const std::set<pid_t> before = players(processTable());
  clickIn(w, p.playX(), p.playY());
  event("play", closeWanted ? "close-on-play" : "");
  // Now and then a player who sees no game coming closes the launcher while it still waits.
  if (!closeWanted && !calm() && luck_.odds(0.12)) {
    auto patience = std::chrono::milliseconds(luck_.between(1000, 30000));
    auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
      auto t = processTable();
      bool shown = false;
      for (pid_t p : players(t))
        if (!before.count(p) && !unseenPlayers(x, t).count(p)) shown = true;
      if (shown || !launcherRunning()) return true;
      std::this_thread::sleep_for(250ms);
    }
    activate(w);
    xdotool({"key", "alt+F4"});
    event("close-launcher", "no game after " + std::to_string(patience.count()) + " ms");
  }
  return true;
}

bool soakRun::logout(xConnection& x, Window w) {
  page p = look(x, w);
  if (!p.playView()) return false;
  auto at = p.centreOf(kLogout, 200);
  if (!at) return false;
  clickIn(w, at->first, at->second);
  return true;
}

void soakRun::act(xConnection& x) {
  auto w = launcherWindow(x);
  if (!w) {
    std::this_thread::sleep_for(500ms);
    return;
  }
  // What is on screen besides the launcher: games and crash boxes to close now and then.
  auto table = processTable();
  auto ours = players(table);
  std::vector<Window> games, dialogs;
  for (auto [cw, pid] : x.clients()) {
    if (!x.viewable(cw)) continue;
    if (ours.count(pid)) games.push_back(cw);
    auto it = table.find(pid);
    if (it != table.end() && !ours.count(pid) && ours.count(it->second.session))
      dialogs.push_back(cw);
  }
  const long roll = luck_.between(0, 999);
  // Closed with the close button, not Alt+F4: a game that has just gone leaves the focus to the
  // launcher, and the key then closed the launcher instead (seed 1218, its first life).
  if (!dialogs.empty() && roll < 150) {
    x.closeByWindowManager(luck_.pick(dialogs));
    event("close-dialog");
    return;
  }
  if (!games.empty() && roll < 250) {
    x.closeByWindowManager(luck_.pick(games));
    event("close-game");
    return;
  }
  activate(*w);
  XWindowAttributes a{};
  XGetWindowAttributes(x.d, *w, &a);
  if (roll < 400) {
    clickIn(*w, int(luck_.between(0, a.width - 1)), int(luck_.between(0, a.height - 1)));
    event("click");
  } else if (roll < 600) {
    std::string k = luck_.pick(kKeys);
    xdotool({"key", "--clearmodifiers", k});
    event("key", k);
  } else if (roll < 680) {
    static const std::vector<std::string> texts = typedTexts();
    const std::string& t = luck_.pick(texts);
    xdotool({"type", "--delay", "8", t});
    event("type", std::to_string(t.size()) + " bytes");
  } else if (roll < 800) {
    if (login(x, *w))
      event("login");
    else
      event("no-login-view", viewText(page::of(x, *w)));
  } else if (roll < 900) {
    if (!play(x, *w)) event("no-play-view", viewText(page::of(x, *w)));
  } else if (roll < 930) {
    if (logout(x, *w)) event("logout");
  } else if (roll < 997 || calm()) {
    auto idle = std::chrono::milliseconds(luck_.between(1000, 25000));
    event("idle", std::to_string(idle.count()) + " ms");
    // Watching the launcher meanwhile, so that its end is noted when it comes.
    for (auto until = std::chrono::steady_clock::now() + idle;
         std::chrono::steady_clock::now() < until && launcherRunning();)
      std::this_thread::sleep_for(250ms);
  } else {
    xdotool({"key", "alt+F4"});
    event("close-launcher");
  }
}

std::set<pid_t> soakRun::players(const std::map<pid_t, procInfo>& t) const {
  std::set<pid_t> out;
  const std::string exe = (app_ / "ruffle").string();
  for (const auto& [pid, p] : t)
    if (p.state != 'Z' && p.exe == exe &&
        !(p.cmdline.size() > 1 && p.cmdline[1] == "--crash-dialog"))
      out.insert(pid);
  return out;
}

std::set<pid_t> soakRun::helpers(const std::map<pid_t, procInfo>& t) const {
  std::set<pid_t> out;
  const std::string exe = (app_ / "quellmar").string();
  for (const auto& [pid, p] : t)
    if (p.state != 'Z' && p.exe == exe && p.cmdline.size() == 3 && p.cmdline[1] == "--game-window")
      out.insert(pid);
  return out;
}

// Players with nothing on screen: no window of their own, and no dialog of their session.
std::set<pid_t> soakRun::unseenPlayers(const xConnection& x,
                                       const std::map<pid_t, procInfo>& t) const {
  std::set<pid_t> seen;
  for (auto [w, pid] : x.clients()) {
    if (!x.viewable(w)) continue;
    auto it = t.find(pid);
    if (it == t.end()) continue;
    seen.insert(pid);
    seen.insert(it->second.session);
  }
  std::set<pid_t> out;
  for (pid_t p : players(t))
    if (!seen.count(p)) out.insert(p);
  return out;
}

// _NET_WM_PING as a window manager sends it; the answer comes back to the root window.
std::optional<long> soakRun::ping(xConnection& x, Window w) {
  static long stamp = 1000;
  const long mine = ++stamp;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = x.atom("WM_PROTOCOLS");
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(x.atom("_NET_WM_PING"));
  e.xclient.data.l[1] = mine;
  e.xclient.data.l[2] = long(w);
  auto sent = std::chrono::steady_clock::now();
  XSendEvent(x.d, w, False, NoEventMask, &e);
  XFlush(x.d);
  auto end = sent + 5s;
  for (;;) {
    while (XPending(x.d) > 0) {
      XEvent r;
      XNextEvent(x.d, &r);
      if (r.type == ClientMessage && r.xclient.data.l[0] == long(x.atom("_NET_WM_PING")) &&
          r.xclient.data.l[1] == mine)
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - sent)
            .count();
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{ConnectionNumber(x.d), POLLIN, 0};
    poll(&p, 1, int(left.count()));
  }
}

void soakRun::watchLeftBehind(const xConnection& x, const std::map<pid_t, procInfo>& t) {
  auto alive = players(t);
  auto unseen = unseenPlayers(x, t);
  std::lock_guard lock(leftMu_);
  for (auto it = leftBehind_.begin(); it != leftBehind_.end();) {
    pid_t p = it->first;
    if (!alive.count(p) || !unseen.count(p)) {
      it = leftBehind_.erase(it);
      continue;
    }
    if (std::chrono::steady_clock::now() < it->second.deadline) {
      ++it;
      continue;
    }
    ++leftUnseen_;
    event("left-unseen",
          "player " + std::to_string(p) + " of life " + std::to_string(it->second.life));
    // Ended, as the player would once they noticed it in their task list.
    kill(p, SIGKILL);
    it = leftBehind_.erase(it);
  }
}

// For a look afterwards: each player that stays with nothing on screen for a minute, once.
void soakRun::noteUnseen(const std::set<pid_t>& now) {
  auto t = std::chrono::steady_clock::now();
  for (auto it = unseenSince_.begin(); it != unseenSince_.end();)
    it = now.count(it->first) ? std::next(it) : unseenSince_.erase(it);
  for (pid_t p : now) {
    auto [it, fresh] = unseenSince_.try_emplace(p, t);
    if (!fresh && t - it->second > 60s && !unseenNoted_.count(p)) {
      unseenNoted_.insert(p);
      event("unseen-for-a-minute", "player " + std::to_string(p));
    }
  }
}

void soakRun::readFates() {
  std::ifstream in(o_.out / "player-fates.txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  for (; fatesSeen_ < lines.size(); ++fatesSeen_) event("player", lines[fatesSeen_]);
}

void soakRun::sampler() {
  xConnection x;
  XSelectInput(x.d, x.root(), SubstructureNotifyMask);
  samples_ << "unix_ms,life,launcher_anon_kib,launcher_pss_kib,web_pss_kib,fds,threads,children,"
              "players,helpers,"
              "unseen_players,ping_ms\n";
  while (!stop_) {
    auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(o_.sampleMs);
    // The root's notifications pile up between pings otherwise.
    while (XPending(x.d) > 0) {
      XEvent e;
      XNextEvent(x.d, &e);
    }
    reaped.take();
    readFates();
    auto t = processTable();
    pid_t l;
    int life;
    {
      std::lock_guard lock(mu_);
      l = launcher_;
      life = life_;
    }
    watchLeftBehind(x, t);
    auto ps = players(t), hs = helpers(t);
    auto unseen = unseenPlayers(x, t);
    noteUnseen(unseen);
    std::ostringstream row;
    row << unixMs() << "," << life << ",";
    if (l > 0 && t.count(l) && t[l].state != 'Z') {
      long web = 0;
      auto below = descendants(t, l);
      for (pid_t d : below)
        if (!ps.count(d) && !hs.count(d) && t[d].state != 'Z') web += std::max(0L, pssKib(d));
      // No window yet (or no more): nothing to ping.
      std::optional<long> answer;
      auto w = launcherWindow(x);
      if (w) answer = ping(x, *w);
      row << anonKib(l) << "," << pssKib(l) << "," << web << "," << fdCount(l) << ","
          << threadCount(l) << "," << below.size() << ",";
      row << ps.size() << "," << hs.size() << "," << unseen.size() << ",";
      if (w) row << (answer ? *answer : -1);
      if (w && !answer) event("ping-unanswered", "life " + std::to_string(life));
    } else {
      row << ",,,,,," << ps.size() << "," << hs.size() << "," << unseen.size() << ",";
    }
    samples_ << row.str() << "\n";
    samples_.flush();
    std::this_thread::sleep_until(next);
  }
}

// The settings file read as often as a player's tools might: a torn one is kept for a look.
void soakRun::settingsWatch() {
  while (!stop_) {
    std::string text = fileText(settings_.string());
    if (!text.empty()) {
      ++settingsReads_;
      if (nlohmann::json::parse(text, nullptr, false).is_discarded()) {
        long n = ++settingsTorn_;
        std::ofstream(o_.out / ("torn-settings-" + std::to_string(n) + ".json")) << text;
        event("settings-torn", std::to_string(text.size()) + " bytes");
      }
    }
    std::this_thread::sleep_for(200ms);
  }
}

void soakRun::finish() {
  xConnection x;
  // The player closes the launcher.
  if (launcherRunning()) {
    if (auto w = launcherWindow(x)) {
      activate(*w);
      xdotool({"key", "alt+F4"});
      event("close-launcher", "at the end");
    }
    pid_t pid = launcher_;
    std::optional<int> status;
    for (int i = 0; i < 300 && !(status = reaped.statusOf(pid)); ++i)
      std::this_thread::sleep_for(100ms);
    if (!status) {
      kill(pid, SIGKILL);
      check(false, "launcher's exit: it did not end within 30 s of its close");
    } else {
      endOfLife(*status);
      check(WIFEXITED(*status) && WEXITSTATUS(*status) == 0,
            "launcher's exit at the end: " + describeStatus(*status));
    }
  }
  check(crashes_ == 0, "launcher crashes or failed exits: " + std::to_string(crashes_) + " in " +
                           std::to_string(lives_) + " lives (last: " + lastExit_ + ")");

  // Nothing unseen outlives the launcher: the players of every life, the last one's too, each
  // showed something or ended in time (the sampler's watch).
  for (int i = 0; i < 800; ++i) {
    {
      std::lock_guard lock(leftMu_);
      if (leftBehind_.empty()) break;
    }
    std::this_thread::sleep_for(100ms);
  }
  check(leftUnseen_ == 0,
        "players left running with nothing on screen 75 s after their launcher closed: " +
            std::to_string(leftUnseen_) + " (events: left-unseen)");

  // The player closes the games and their boxes; their helpers go with them.
  auto t = processTable();
  for (auto [w, pid] : x.clients()) {
    if (!x.viewable(w) || !t.count(pid)) continue;
    if (players(t).count(pid) || players(t).count(t[pid].session)) x.closeByWindowManager(w);
  }
  std::set<pid_t> left;
  for (int i = 0; i < 150; ++i) {
    reaped.take();
    t = processTable();
    left = players(t);
    for (pid_t h : helpers(t)) left.insert(h);
    if (left.empty()) break;
    std::this_thread::sleep_for(100ms);
  }
  check(left.empty(), "players and helpers still running 15 s after their games were closed: " +
                          std::to_string(left.size()));
  for (pid_t p : left) kill(p, SIGKILL);

  // The settings: always whole, and whole at the end.
  auto cfg = nlohmann::json::parse(fileText(settings_.string()), nullptr, false);
  check(settingsTorn_ == 0 && cfg.is_object(),
        "settings file: " + std::to_string(settingsReads_.load()) + " reads, " +
            std::to_string(settingsTorn_.load()) +
            " torn, valid at the end: " + (cfg.is_object() ? "yes" : "no"));

  // The password in no file of the run (the launcher's settings, logs, caches and the records).
  long found = 0;
  std::string where;
  for (auto& f : fs::recursive_directory_iterator(o_.out)) {
    if (!f.is_regular_file()) continue;
    if (fileText(f.path().string()).find(kPassword) != std::string::npos) {
      ++found;
      where += " " + f.path().string();
    }
  }
  check(found == 0, "files holding the password: " + std::to_string(found) + where);
}

int soakRun::run() {
  prepare();
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  xvfbServer xvfb;
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  openboxSession wm;
  XSetErrorHandler(ignoreXErrors);
  startServer();
  samples_.open(o_.out / "samples.csv");
  std::thread sampling([this] { sampler(); });
  std::thread watching([this] { settingsWatch(); });

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(long(o_.minutes * 60000));
  {
    xConnection x;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!launcherRunning()) {
        startLauncher();
        // Its window first: the page takes a second or so.
        for (int i = 0; i < 300 && !launcherWindow(x) && launcherRunning(); ++i)
          std::this_thread::sleep_for(100ms);
        continue;
      }
      act(x);
      std::this_thread::sleep_for(std::chrono::milliseconds(luck_.between(100, 1500)));
    }
  }
  finish();
  stop_ = true;
  sampling.join();
  watching.join();
  readFates();
  if (server_ > 0) kill(server_, SIGTERM);
  serverOut_.join();
  event("end");
  return checksFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "record-open") {
    std::ofstream(argv[2], std::ios::app) << argv[3] << "\n";
    return 0;
  }
  options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--sanitizers") {
      o.sanitizers = true;
      continue;
    }
    if (!v) {
      std::fprintf(stderr, "quellmar-soak: %s needs a value\n", a.c_str());
      return 2;
    }
    ++i;
    if (a == "--launcher")
      o.launcher = v;
    else if (a == "--player")
      o.player = v;
    else if (a == "--server")
      o.server = v;
    else if (a == "--out")
      o.out = v;
    else if (a == "--minutes")
      o.minutes = std::atof(v);
    else if (a == "--seed")
      o.seed = std::strtoull(v, nullptr, 0);
    else if (a == "--sample-ms")
      o.sampleMs = std::atoi(v);
    else {
      std::fprintf(stderr, "quellmar-soak: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  // The launcher reads its settings folder only from absolute paths.
  for (fs::path* p : {&o.launcher, &o.player, &o.server, &o.out})
    if (!p->empty()) *p = fs::absolute(*p);
  if (o.launcher.empty() || o.player.empty() || o.server.empty() || o.out.empty()) {
    std::fprintf(stderr,
                 "usage: quellmar-soak --launcher PATH --player PATH --server PATH --out DIR "
                 "[--minutes M] [--seed S] [--sample-ms N] [--sanitizers]\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::fprintf(stderr, "quellmar-soak: %.1f min, seed %llu, into %s\n", o.minutes,
               static_cast<unsigned long long>(o.seed), o.out.c_str());
  soakRun run(o);
  return run.run();
}
