// The real quellmar driven as a player drives it: xdotool's key presses and clicks type the
// server, the account and the password, tick the boxes and press play; the development game
// server answers on loopback and the X11 stand-in player is the ruffle beside the launcher.
// What is checked is only what shows outside: the server's requests, the settings and log files,
// the player's arguments, processes, and windows read back with xprop and xwininfo. Screenshots
// of each step go to QLM_SCREENSHOT_DIR.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "dev_server.h"
#include "test_env.h"
#include "wait_for.h"
#include "x_session.h"
// Last: Xlib's macros None and Bool would break the declarations above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

// A file's bytes; empty when it cannot be read (not there yet, or a process that is gone).
std::string fileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kAccountTyped = "đức";  // the server spells it "Đức"
const std::string kPassword = "mật khẩu 1";

// A program's standard output once it has ended; its standard error goes to the test's.
struct toolRun {
  int status = -1;  // exit code, or -1 when it did not end in time
  std::string out;
};

toolRun runTool(const std::vector<std::string>& argv, std::chrono::milliseconds limit = 30s) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  toolRun r;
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
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

toolRun xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  return runTool(args);
}

// An xdotool command that sends input or changes the focus, expected to work.
void input(const std::vector<std::string>& args) {
  EXPECT_EQ(xdotool(args).status, 0) << "xdotool " << args[0] << " failed";
}

// "NAME(TYPE) = value" of xprop, the value as printed; empty when the property is missing.
std::string xprop(const std::string& window, const std::string& name) {
  auto r = window == "root" ? runTool({"/usr/bin/xprop", "-root", name})
                            : runTool({"/usr/bin/xprop", "-id", window, name});
  std::smatch m;
  std::regex line("^" + name + "(\\([A-Z0-9_]+\\))? = (.*)$");
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);)
    if (std::regex_match(l, m, line)) return m[2];
  return "";
}

std::vector<long> numbers(const std::string& text) {
  std::vector<long> v;
  std::regex num("-?[0-9]+");
  for (std::sregex_iterator i(text.begin(), text.end(), num), e; i != e; ++i)
    v.push_back(std::stol(i->str()));
  return v;
}

struct geometry {
  int x = 0, y = 0, width = 0, height = 0;  // the client area, x and y on the screen
  bool operator==(const geometry&) const = default;
};

std::ostream& operator<<(std::ostream& o, const geometry& g) {
  return o << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

geometry xwininfo(const std::string& window) {
  auto out = runTool({"/usr/bin/xwininfo", "-id", window}).out;
  auto field = [&](const std::string& label) {
    std::smatch m;
    std::regex re(label + ":\\s+(-?[0-9]+)");
    return std::regex_search(out, m, re) ? std::stoi(m[1]) : -1;
  };
  return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
          field("Height")};
}

// The one visible window of a process, as xdotool names it; empty while there is none.
std::string windowOf(pid_t pid) {
  auto r = xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)});
  std::istringstream in(r.out);
  std::vector<std::string> ids;
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) ids.push_back(l);
  return ids.size() == 1 ? ids[0] : "";
}

// The root window's pixels, 0xRRGGBB.
struct screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> px;

  static screenshot take() {
    screenshot s;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return s;
    Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    XGetWindowAttributes(d, root, &a);
    if (XImage* img = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap)) {
      s.width = a.width;
      s.height = a.height;
      s.px.resize(size_t(a.width) * a.height);
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
          s.px[size_t(y) * a.width + x] = uint32_t(XGetPixel(img, x, y) & 0xffffff);
      XDestroyImage(img);
    }
    XCloseDisplay(d);
    return s;
  }

  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xff000000;
    return px[size_t(y) * width + x];
  }

  void save(const fs::path& file) const {
    std::vector<guchar> rgb(px.size() * 3);
    for (size_t i = 0; i < px.size(); ++i) {
      rgb[3 * i] = guchar(px[i] >> 16);
      rgb[3 * i + 1] = guchar(px[i] >> 8);
      rgb[3 * i + 2] = guchar(px[i]);
    }
    GdkPixbuf* pb = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, width,
                                             height, width * 3, nullptr, nullptr);
    fs::create_directories(file.parent_path());
    gdk_pixbuf_save(pb, file.c_str(), "png", nullptr, nullptr);
    g_object_unref(pb);
  }
};

// Colours the page paints flat, from its style sheet.
constexpr uint32_t kField = 0x63596b;      // text fields and the quality list
constexpr uint32_t kDotOnline = 0x4eff00;  // the status dot of a server that is online
constexpr uint32_t kDotPlain = 0x9a8d79;   // the status dot while no server is known
constexpr uint32_t kFocusRing = 0xffde00;  // 2 px around a focused field
constexpr uint32_t kTicked = 0xeacf72;  // the check boxes' accent colour, darker under the pointer

bool near(uint32_t a, uint32_t b, int by) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > by) return false;
  return true;
}

// The launcher's page as the screen shows it. Positions are page pixels from the window's
// top-left corner (Xvfb's 96 DPI: one page pixel is one screen pixel), taken from the page's
// style sheet: the panel 22 from the right, 360 wide with a 1 px border, its content 33 in.
struct pageLayout {
  screenshot shot;
  geometry win;

  int contentLeft() const { return win.width - 22 - 360 + 1 + 33; }
  int contentRight() const { return win.width - 22 - 1 - 33; }
  uint32_t at(int x, int y) const { return shot.at(win.x + x, win.y + y); }

  // Runs [top, bottom) of one colour down column x of the window, at least minLength long.
  std::vector<std::pair<int, int>> runs(int x, uint32_t colour, int minLength) const {
    std::vector<std::pair<int, int>> out;
    int top = -1;
    for (int y = 0; y <= win.height; ++y) {
      bool in = y < win.height && at(x, y) == colour;
      if (in && top < 0) top = y;
      if (!in && top >= 0) {
        if (y - top >= minLength) out.push_back({top, y});
        top = -1;
      }
    }
    return out;
  }
  // The login view's fields, top to bottom: just inside their left padding, where neither text
  // nor caret reach.
  std::vector<std::pair<int, int>> loginFields() const {
    return runs(contentLeft() + 4, kField, 30);
  }
  // The play view's quality list, left of its arrow and right of its short text.
  std::vector<std::pair<int, int>> qualityList() const {
    return runs(contentRight() - 40, kField, 20);
  }
  // A field (its run) with the focus ring just outside its 1 px border.
  bool focused(std::pair<int, int> field) const {
    return at(contentLeft() + 150, field.first - 2) == kFocusRing;
  }
  // Whether the check box at the start of this line (15 x 15, framed in gold) is filled with
  // gold.
  bool ticked(int line) const {
    int gold = 0;
    for (int y = line - 5; y <= line + 5; ++y)
      for (int x = contentLeft() + 2; x < contentLeft() + 13; ++x)
        gold += near(at(x, y), kTicked, 0x20);
    return gold > 20;
  }
  bool loginView() const { return loginFields().size() >= 2 && qualityList().empty(); }
  bool playView() const { return loginFields().empty() && qualityList().size() == 1; }

  // The play view's lines, from the quality list up: the list's row is 28 high, each check box
  // line 20.3 (14 px at 1.45), 6 apart; the play button, 131 high, ends 14 above the first line.
  int closeOnPlayLine() const { return qualityList()[0].first - 1 - 6 - 10; }
  int fullscreenLine() const { return closeOnPlayLine() - 26; }
  int playX() const { return (contentLeft() + contentRight()) / 2; }
  int playY() const { return fullscreenLine() - 10 - 14 - 65; }
  // The play button's pictures are decoded when the view first shows: until then its face is
  // one flat colour.
  bool playButtonDrawn() const {
    std::set<uint32_t> colours;
    for (int x = playX() - 100; x < playX() + 100; ++x) colours.insert(at(x, playY()));
    return colours.size() > 20;
  }
  bool playViewDrawn() const { return playView() && playButtonDrawn(); }

  // Whether the foot's pill, bottom left, shows a dot of this colour.
  bool pillDot(uint32_t colour) const {
    for (int y = win.height - 80; y < win.height; ++y)
      for (int x = 0; x < win.width - 400; ++x)
        if (at(x, y) == colour) return true;
    return false;
  }
};

// Processes in /proc: the parent and the argument list of each.
std::vector<std::pair<pid_t, pid_t>> processes() {
  std::vector<std::pair<pid_t, pid_t>> out;
  for (auto& e : fs::directory_iterator("/proc")) {
    pid_t pid = std::atoi(e.path().filename().c_str());
    if (pid <= 0) continue;
    std::string stat = fileText(e.path() / "stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    out.push_back({pid, ppid});
  }
  return out;
}

std::set<pid_t> childrenOf(pid_t parent) {
  std::set<pid_t> out;
  for (auto [pid, ppid] : processes())
    if (ppid == parent) out.insert(pid);
  return out;
}

bool running(pid_t pid) {
  std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

std::vector<std::string> cmdline(pid_t pid) {
  std::string raw = fileText("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> out;
  for (size_t at = 0; at < raw.size();) {
    auto end = raw.find('\0', at);
    out.push_back(raw.substr(at, end - at));
    at = end == std::string::npos ? raw.size() : end + 1;
  }
  return out;
}

// The branding helper started for a player: "quellmar --game-window <pid>".
pid_t helperFor(pid_t player) {
  for (auto [pid, ppid] : processes()) {
    auto c = cmdline(pid);
    if (c.size() == 3 && c[1] == "--game-window" && c[2] == std::to_string(player)) return pid;
  }
  return 0;
}

// The test takes in what its launcher leaves behind (the web engine's processes, the player, the
// helper), since nothing else here reaps orphans; whatever is still running at the end is
// stopped and reaped, so no test leaves a process or a zombie behind.
class orphanReaper {
 public:
  orphanReaper() : before_(childrenOf(getpid())) { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~orphanReaper() {
    auto mine = [&] {
      std::set<pid_t> out;
      for (pid_t p : childrenOf(getpid()))
        if (!before_.count(p)) out.insert(p);
      return out;
    };
    auto reap = [&] {
      for (pid_t p : mine()) waitpid(p, nullptr, WNOHANG);
      return mine().empty();
    };
    if (!waitFor(reap, 10s)) {
      for (pid_t p : mine()) kill(p, SIGKILL);
      waitFor(reap, 10s);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

 private:
  std::set<pid_t> before_;
};

// Where the core's rule puts a window of this client size: its frame centred in the work area
// (the whole screen when the desktop publishes none), never above the work area's top.
geometry centred(int width, int height, const std::string& window) {
  auto area = numbers(xprop("root", "_NET_WORKAREA"));
  if (area.size() < 4) area = {0, 0, 1920, 1080};
  auto frame = numbers(xprop(window, "_NET_FRAME_EXTENTS"));
  if (frame.size() != 4) frame = {0, 0, 0, 0};
  int outerW = width + int(frame[0] + frame[1]), outerH = height + int(frame[2] + frame[3]);
  int x = int(area[0]) + (int(area[2]) - outerW) / 2;
  int y = std::max(int(area[1]) + (int(area[3]) - outerH) / 2, int(area[1]));
  return {x + int(frame[0]), y + int(frame[2]), width, height};
}

// The player's argument list for this session, as the launcher must pass it.
std::vector<std::string> expectedArgs(const std::string& base, const std::string& token,
                                      bool fullscreen) {
  std::string game = base + "/cdn_rus/k/" + token + "/";
  std::vector<std::string> a = {"--tcp-connections",
                                "allow",
                                "--load-behavior",
                                "streaming",
                                "--quality",
                                "best",
                                "--no-gui",
                                "--width",
                                "1400",
                                "--height",
                                "800",
                                "--scale",
                                "show-all",
                                "--force-scale",
                                "--letterbox",
                                "on"};
  if (fullscreen) a.push_back("--fullscreen");
  for (std::string p : std::initializer_list<std::string>{
           "-Pserverip=127.0.0.1", "-Pserverport=7300", "-Ppolicyfileport=8900",
           "-Pgamepath=" + game, "-Prespath=" + game + "Resource/", "-Pusername=Đức", "-Ptime=0",
           "-Pfcm=0", "-Ptoken=" + token, "-Psource=NULL", "-Pregdate=0", "-Pservername=Quellmar",
           "-Pphoneprize=2", "-Pusertype=infinity"})
    a.push_back(p);
  a.push_back(game + "Game/Client.swf");
  return a;
}

// One run of the launcher from its first start to its close on play.
struct scenario {
  scenario(std::string name, bool windowManager)
      : name(std::move(name)), windowManager(windowManager) {
    fs::create_directories(app.parent_path());
    fs::copy_file(QLM_EXE_PATH, app);
    fs::copy_file(QLM_STANDIN_PLAYER_PATH, app.parent_path() / "ruffle");
    devServerOptions o;
    o.port = 0;
    o.accounts["Đức"] = kPassword;
    o.name = "Máy chủ thử";
    o.online = 7;
    o.gamePort = 7300;
    o.policyPort = 8900;
    server = std::make_unique<devServer>(o);
    port = server->start();
  }

  std::string name;
  bool windowManager;
  tempDir dir;
  fs::path app = dir.path() / "app" / "quellmar";
  fs::path config = dir.path() / "config";
  fs::path settingsFile = config / "Quellmar" / "config.json";
  fs::path playerArgs = dir.path() / "player-args.json";
  std::unique_ptr<devServer> server;
  int port = -1;
  int shots = 0;

  std::string address() const { return "127.0.0.1:" + std::to_string(port); }

  std::map<std::string, std::string> environment() const {
    // Everything a desktop program may write goes under the test's folder, where the password
    // is looked for afterwards.
    return {
        {"XDG_CONFIG_HOME", config.string()},
        {"XDG_CACHE_HOME", (dir.path() / "cache").string()},
        {"XDG_DATA_HOME", (dir.path() / "data").string()},
        {"XDG_STATE_HOME", (dir.path() / "state").string()},
        {"HOME", (dir.path() / "home").string()},
        {"QLM_STANDIN_ARGS", playerArgs.string()},
        // A game window of the size asked for, retitled and given icons of its own as the
        // real player's windowing library does, open until it is closed.
        {"QLM_STANDIN_SCRIPT", "out game started;window 1400 800;title Ruffle - Client.swf;icons"},
        {"QLM_STANDIN_MAX_MS", "120000"}};
  }

  std::vector<seenRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<seenRequest> out;
    for (auto& r : server->requests())
      if (r.method == method && r.target == path) out.push_back(r);
    return out;
  }

  json settings() const { return json::parse(fileText(settingsFile), nullptr, false); }

  // The player's record once one other than `previous` has started.
  json playerStarted(int64_t previous) const {
    json got;
    bool started = waitFor([&] {
      got = json::parse(fileText(playerArgs), nullptr, false);
      return got.is_object() && got.value("pid", int64_t(0)) != previous;
    });
    return started ? got : json();
  }

  pageLayout page(const std::string& window) const {
    return {screenshot::take(), xwininfo(window)};
  }

  void keep(const screenshot& s, const std::string& what) {
    s.save(fs::path(QLM_SCREENSHOT_DIR) /
           (name + "-" + std::to_string(++shots) + "-" + what + ".png"));
  }

  // A page that keeps changing (the play button's shine) until it shows what is wanted.
  pageLayout waitForPage(const std::string& window, bool (pageLayout::*shows)() const) const {
    pageLayout p;
    waitFor([&] { return ((p = page(window)).*shows)(); }, 30s);
    return p;
  }

  void focus(const std::string& window) {
    // Without a window manager nobody hands out the focus: the test gives it as one would.
    input({windowManager ? "windowactivate" : "windowfocus", "--sync", window});
  }

  void click(const std::string& window, int x, int y) {
    focus(window);
    input({"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y), "click",
           "1"});
  }

  // A click reaches the page later than keys pressed at once after it (a window manager takes
  // the click first to focus the window): the test types once the field shows its focus.
  void clickField(const std::string& window, std::pair<int, int> field) {
    pageLayout before = page(window);
    click(window, before.contentLeft() + 150, (field.first + field.second) / 2);
    EXPECT_TRUE(waitFor([&] { return page(window).focused(field); })) << "field not focused";
  }

  void type(const std::string& text) { input({"type", "--delay", "30", text}); }
};

// The game window of a player, branded as the product and centred.
void expectBrandedAndCentred(pid_t player) {
  std::string w;
  ASSERT_TRUE(waitFor([&] { return !(w = windowOf(player)).empty(); })) << "no game window";
  EXPECT_TRUE(waitFor([&] {
    return xprop(w, "_NET_WM_NAME") == "\"Quellmar\"" && xprop(w, "WM_NAME") == "\"Quellmar\"";
  })) << xprop(w, "_NET_WM_NAME")
      << " / " << xprop(w, "WM_NAME");
  EXPECT_EQ(xprop(w, "WM_CLASS"), "\"quellmar\", \"Quellmar\"");
  // The helper's icon set starts with 16 x 16; the stand-in's own is one 2 x 2 picture.
  EXPECT_TRUE(waitFor([&] {
    auto icon = numbers(runTool({"/usr/bin/xprop", "-id", w, "-len", "8", "_NET_WM_ICON"}).out);
    return icon.size() >= 2 && icon[0] == 16 && icon[1] == 16;
  })) << runTool({"/usr/bin/xprop", "-id", w, "-len", "8", "_NET_WM_ICON"}).out;
  geometry g;
  EXPECT_TRUE(waitFor([&] {
    g = xwininfo(w);
    return g == centred(1400, 800, w);
  })) << "at "
      << g << ", centred is " << centred(1400, 800, w);
}

void runScenario(scenario& s) {
  ASSERT_GT(s.port, 0) << "the game server did not start";
  orphanReaper reaper;
  childProcess launcher(s.app.string(), {}, s.environment());
  // Gone before the launcher: the screen as it was when something went wrong.
  struct screenAtFailure {
    scenario& s;
    ~screenAtFailure() {
      if (testing::Test::HasFailure()) s.keep(screenshot::take(), "at-failure");
    }
  } atFailure{s};

  // First start, no server file: the login view with its server field open and empty, and no
  // question to any server yet.
  std::string w;
  ASSERT_TRUE(waitFor([&] { return !(w = windowOf(launcher.pid())).empty(); }, 30s))
      << "no launcher window";
  pageLayout p = s.waitForPage(w, &pageLayout::loginView);
  s.keep(p.shot, "login");
  auto fields = p.loginFields();
  ASSERT_EQ(fields.size(), 3u) << "server, account and password fields";
  EXPECT_TRUE(p.pillDot(kDotPlain));
  EXPECT_FALSE(p.pillDot(kDotOnline));
  EXPECT_TRUE(s.server->requests().empty());

  // The server typed in: the page asks it for its status and shows it online.
  s.clickField(w, fields[0]);
  s.type(s.address());
  EXPECT_TRUE(waitFor([&] { return !s.requests("GET", "/web/status").empty(); }))
      << "no status query";
  EXPECT_TRUE(waitFor([&] { return (p = s.page(w)).pillDot(kDotOnline); }))
      << "the status does not show the server online";
  s.keep(p.shot, "server-online");

  // "Remember" ticked (its line is below the password field), account, password, Enter.
  int rememberLine = fields[2].second + 25;
  s.click(w, p.contentLeft() + 60, rememberLine);
  EXPECT_TRUE(waitFor([&] { return s.page(w).ticked(rememberLine); })) << "remember not ticked";
  // xdotool types a letter missing from the keymap ("ứ", "ậ", "ẩ") by mapping it to a spare key
  // for a moment; on a loaded machine the client can read that key after it was mapped back, and
  // the field gets another letter. A login sent with such a typo is the typing tool's fault, not
  // the launcher's: both fields are typed again, at most twice.
  const json typed = {{"username", kAccountTyped}, {"password", kPassword}};
  std::vector<seenRequest> logins;
  for (int attempt = 0; attempt < 3; ++attempt) {
    s.clickField(w, fields[1]);
    input({"key", "ctrl+a"});
    s.type(kAccountTyped);
    s.clickField(w, fields[2]);
    input({"key", "ctrl+a"});
    s.type(kPassword);
    input({"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return s.requests("POST", "/api/login").size() > logins.size(); }))
        << "no login";
    logins = s.requests("POST", "/api/login");
    if (json::parse(logins.back().body, nullptr, false) == typed) break;
  }
  EXPECT_EQ(json::parse(logins.back().body, nullptr, false), typed);
  p = s.waitForPage(w, &pageLayout::playViewDrawn);
  s.keep(p.shot, "play-view");
  ASSERT_TRUE(p.playViewDrawn()) << "the play view did not come";
  ASSERT_EQ(s.requests("POST", "/api/login").size(), logins.size());
  EXPECT_TRUE(p.pillDot(kDotOnline));
  json cfg = s.settings();
  EXPECT_EQ(cfg["server"], s.address()) << cfg;
  EXPECT_EQ(cfg["username"], "Đức") << cfg;
  EXPECT_EQ(cfg["remember"], true) << cfg;
  EXPECT_EQ(cfg["closeOnPlay"], true) << cfg;  // ticked on a first start

  const int boxX = p.contentLeft() + 60, closeLine = p.closeOnPlayLine();
  const int fullscreenLine = p.fullscreenLine(), playX = p.playX(), playY = p.playY();

  // Close-on-play unticked: the game starts and the launcher stays.
  s.click(w, boxX, closeLine);
  EXPECT_TRUE(waitFor([&] { return s.settings()["closeOnPlay"] == false; }))
      << "close-on-play not unticked: " << fileText(s.settingsFile);
  s.click(w, playX, playY);
  json first = s.playerStarted(0);
  ASSERT_TRUE(first.is_object()) << "no player started";
  auto args = first["args"].get<std::vector<std::string>>();
  auto tokenArg = std::find_if(args.begin(), args.end(),
                               [](const std::string& a) { return a.rfind("-Ptoken=", 0) == 0; });
  ASSERT_NE(tokenArg, args.end()) << first;
  std::string token = tokenArg->substr(8);
  EXPECT_FALSE(token.empty());
  EXPECT_EQ(args, expectedArgs("http://" + s.address(), token, false));
  // The token is one the server gave out: its game files are served under it.
  httplib::Client http("127.0.0.1", s.port);
  auto movie = http.Get("/cdn_rus/k/" + token + "/Game/Client.swf");
  EXPECT_TRUE(movie && movie->status == 200);

  pid_t player = pid_t(first["pid"].get<int64_t>());
  expectBrandedAndCentred(player);
  s.keep(screenshot::take(), "game");
  pid_t helper = helperFor(player);
  EXPECT_GT(helper, 0) << "no helper for the player";
  EXPECT_FALSE(launcher.waitFor(3s)) << "the launcher closed although close-on-play was off";
  EXPECT_EQ(fileText(s.config / "Quellmar" / "ruffle.log"), "game started\n");

  // The game ends; its helper follows, and the launcher is still there.
  kill(player, SIGTERM);
  EXPECT_TRUE(waitFor([&] { return !running(player); }));
  EXPECT_TRUE(waitFor([&] { return !running(helper); }, 10s)) << "the helper outlived the game";
  p = s.waitForPage(w, &pageLayout::playViewDrawn);
  s.keep(p.shot, "after-game");

  // An upgrade replaces the launcher's file while it runs: the helper still comes from the
  // running program.
  fs::remove(s.app);
  fs::copy_file(QLM_EXE_PATH, s.app);

  // Close-on-play and full screen ticked: the game starts, the launcher closes and the game
  // stays, branded by its helper.
  s.click(w, boxX, closeLine);
  s.click(w, boxX, fullscreenLine);
  EXPECT_TRUE(waitFor([&] {
    json c = s.settings();
    return c["closeOnPlay"] == true && c["fullscreen"] == true;
  })) << "boxes not ticked: "
      << fileText(s.settingsFile);
  s.click(w, playX, playY);
  json second = s.playerStarted(first["pid"].get<int64_t>());
  ASSERT_TRUE(second.is_object()) << "no second player started";
  EXPECT_EQ(second["args"].get<std::vector<std::string>>(),
            expectedArgs("http://" + s.address(), token, true));
  auto closed = launcher.waitFor(40s);
  ASSERT_TRUE(closed) << "the launcher did not close after play";
  EXPECT_TRUE(WIFEXITED(*closed) && WEXITSTATUS(*closed) == 0);
  player = pid_t(second["pid"].get<int64_t>());
  helper = helperFor(player);
  EXPECT_TRUE(running(player) && running(helper)) << "the game and its helper outlive the launcher";
  expectBrandedAndCentred(player);
  s.keep(screenshot::take(), "launcher-closed");
  kill(player, SIGTERM);
  EXPECT_TRUE(waitFor([&] { return !running(helper); }, 10s)) << "the helper outlived the game";

  // The settings hold what the player chose; the password is in no file the run left.
  EXPECT_EQ(fileText(s.settingsFile),
            "{\n"
            "  \"server\": \"" +
                s.address() +
                "\",\n"
                "  \"remember\": true,\n"
                "  \"username\": \"Đức\",\n"
                "  \"fullscreen\": true,\n"
                "  \"quality\": \"best\",\n"
                "  \"display\": \"sharp\",\n"
                "  \"closeOnPlay\": true\n"
                "}");
  EXPECT_EQ(s.requests("POST", "/api/login").size(), 1u);
  for (auto& f : fs::recursive_directory_iterator(s.dir.path())) {
    if (f.is_regular_file()) {
      EXPECT_EQ(fileText(f.path()).find(kPassword), std::string::npos) << f.path();
    }
  }
}

TEST(LauncherEndToEnd, WithoutWindowManager) {
  scenario s("no-wm", false);
  runScenario(s);
}

TEST(LauncherEndToEnd, UnderOpenbox) {
  openboxSession wm;
  scenario s("openbox", true);
  runScenario(s);
}

}  // namespace
