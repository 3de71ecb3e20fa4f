// A stand-in for the game player program on X11, for the Linux launcher's tests and `make run`.
//
// At start it records what it was started with, then plays a small script. Environment:
//   QLM_STANDIN_ARGS    file to write {"pid","sid","program","cwd","args":[...],"fds":[...],
//                       "stdin","stdout","stderr","envNames":[...]} into, as UTF-8 JSON (written to
//                       a side file and renamed, so a reader never sees half)
//   QLM_STANDIN_SCRIPT  steps separated by new lines or ';' (a file when it starts with '@')
//   QLM_STANDIN_MAX_MS  life limit in ms (default 90000): a test that forgets the player must not
//                       leave it running; the player then exits with code 237
// Steps:
//   out TEXT | err TEXT       a line to standard output / standard error
//   lines N                   N lines "line 1" .. "line N" to standard output
//   sleep MS                  wait, still handling window events
//   hang MS                   wait without handling events
//   nopid                     windows made after this carry neither _NET_WM_PID nor
//                             WM_CLIENT_MACHINE (found through XRes)
//   claim PID                 windows made after this carry _NET_WM_PID PID, as a program that
//                             passes itself off as another may
//   window [W H [X Y]]        the game window as the real player makes it for a movie that loads:
//                             created unmapped at X Y (default 0, 0) and titled "Ruffle", retitled
//                             "Ruffle - Client.swf", sized W H (default 800 x 600), then mapped
//   hidden [W H [X Y]]        the same, never mapped: a movie still loading
//   unloaded                  a movie whose download failed: the window made and retitled, the
//                             player's "Async error" line for a 404 logged to standard output
//                             (coloured unless NO_COLOR is non-empty); never mapped, and the
//                             player stays until it is ended
//   show | hide               map or unmap the game window
//   dialog                    a mapped dialog, transient for the game window
//   title TEXT                set the game window's title (_NET_WM_NAME and WM_NAME)
//   icons                     set the game window's _NET_WM_ICON to a 2 x 2 picture of its own
//   size W H | move X Y       resize or move the game window
//   maximize | minimize | restore
//   exit CODE                 end with CODE
//   crash                     write through a null pointer (SIGSEGV)
//   panic [TEXT]              a panic: Rust's report on standard error, then Ruffle's crash dialog,
//                             a process of its own in the player's process group (as zenity is),
//                             and once it ends the abort of Rust's release builds (SIGABRT). The
//                             dialog's pid goes to QLM_STANDIN_ARGS with ".dialog" appended
//   nodraw BACKEND,...        when the backend it was started with (the value of --graphics;
//                             "default" without it) is one of these, it cannot create its renderer:
//                             `panic` with the text of a machine without that backend; otherwise
//                             nothing
//   chaos SEED FILE           plays one of the real player's fates, chosen from SEED and the number
//                             of starts FILE already lists, and appends "<n> <pid> <fate>" to it:
//                             shown then exits after a while (shows-exits), shown and stays
//                             (stays), the movie never loads (unloaded), clap rejects an argument
//                             (rejected: its report, exit 2), a panic of its own (panic), a show
//                             after up to 40 s (slow-show), the renderer cannot be made with the
//                             backend it was told (nodraw), a crash (crash)
// The crash dialog maps a window of its own, titled "Ruffle", when a display is there, and ends
// when that window is closed (or after 90 s, as no test answers it).
// When the script ends the player keeps running until its game window is closed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

extern char** environ;

namespace {

Display* dpy = nullptr;
Window game = 0;
bool withPid = true;
unsigned long claimedPid = 0;  // 0: our own
Atom wmDelete = 0;

std::string jsonText(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += char(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      o += buf;
    } else {
      o += char(c);
    }
  }
  return o + "\"";
}

std::string linkOf(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  return n < 0 ? std::string() : std::string(buf, size_t(n));
}

std::string jsonList(const std::vector<std::string>& items) {
  std::string j = "[";
  for (size_t i = 0; i < items.size(); ++i) j += (i ? "," : "") + items[i];
  return j + "]";
}

std::vector<std::string> arguments;  // as the player was started, without its name

void recordStart(int argc, char** argv) {
  arguments.assign(argv + 1, argv + argc);
  const char* file = std::getenv("QLM_STANDIN_ARGS");
  if (!file || !*file) return;
  // Taken before anything here opens a descriptor of its own.
  std::vector<std::string> fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    int own = dirfd(d);
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' && std::atoi(e->d_name) != own) fds.push_back(e->d_name);
    closedir(d);
  }
  std::vector<std::string> args, names;
  for (int i = 1; i < argc; ++i) args.push_back(jsonText(argv[i]));
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    names.push_back(jsonText(kv.substr(0, kv.find('='))));
  }
  char cwd[4096] = "";
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  std::string j = "{\"pid\":" + std::to_string(getpid()) + ",\"sid\":" + std::to_string(getsid(0)) +
                  ",\"program\":" + jsonText(argv[0]) + ",\"cwd\":" + jsonText(cwd) +
                  ",\"args\":" + jsonList(args) + ",\"fds\":" + jsonList(fds) +
                  ",\"stdin\":" + jsonText(linkOf("/proc/self/fd/0")) +
                  ",\"stdout\":" + jsonText(linkOf("/proc/self/fd/1")) +
                  ",\"stderr\":" + jsonText(linkOf("/proc/self/fd/2")) +
                  ",\"envNames\":" + jsonList(names) + "}\n";
  std::string part = std::string(file) + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << j;
  }
  std::rename(part.c_str(), file);
}

void writeLine(FILE* f, const std::string& text) {
  std::fprintf(f, "%s\n", text.c_str());
  std::fflush(f);
}

void pump() {
  if (!dpy) return;
  while (XPending(dpy) > 0) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type != ClientMessage || e.xclient.window != game) continue;
    Atom what = static_cast<Atom>(e.xclient.data.l[0]);
    if (what == wmDelete) std::exit(0);
    // Answered to the root as winit does (src/platform_impl/linux/x11/event_processor.rs:428-452).
    if (what == XInternAtom(dpy, "_NET_WM_PING", False)) {
      e.xclient.window = DefaultRootWindow(dpy);
      XSendEvent(dpy, e.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask,
                 &e);
      XFlush(dpy);
    }
  }
}

void sleepPumping(long ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    pump();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    pollfd p{dpy ? ConnectionNumber(dpy) : -1, POLLIN, 0};
    poll(&p, 1, int(left));
  }
}

long number(const std::string& s, long fallback) {
  if (s.empty()) return fallback;
  return std::strtol(s.c_str(), nullptr, 0);
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool connect() {
  if (!dpy) dpy = XOpenDisplay(nullptr);
  if (dpy) wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  return dpy != nullptr;
}

void setTitle(Window w, const std::string& t) {
  auto bytes = reinterpret_cast<const unsigned char*>(t.data());
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False),
                  XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace, bytes, int(t.size()));
  XChangeProperty(dpy, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, int(t.size()));
}

// Ruffle's desktop player (v0.5.0, and head f3a1263e) through winit 0.30.13 on X11. Ruffle's
// desktop/src/app.rs:449-478 asks for a window that is invisible, titled "Ruffle", with its 32x32
// icon and the name ("rs.ruffle.Ruffle", "main"); winit's src/platform_impl/linux/x11/window.rs
// then sets, before any mapping: WM_CLASS instance then class (386-412), _NET_WM_PID and
// WM_CLIENT_MACHINE from uname (414, 589-613), the normal hints with a size and no position
// (436-462; 16x16 the least with --no-gui, app.rs:453-460), the icon, and WM_PROTOCOLS with
// WM_DELETE_WINDOW and _NET_WM_PING (476-489).
Window makeWindow(int w, int h, int x, int y, const std::string& title) {
  Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, unsigned(w), unsigned(h), 0,
                                   0, BlackPixel(dpy, DefaultScreen(dpy)));
  std::string name = "main", cls = "rs.ruffle.Ruffle";
  XClassHint hint{name.data(), cls.data()};
  XSetClassHint(dpy, win, &hint);
  if (withPid) {
    unsigned long pid = claimedPid ? claimedPid : static_cast<unsigned long>(getpid());
    XChangeProperty(dpy, win, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    utsname u{};
    uname(&u);
    XChangeProperty(dpy, win, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(u.nodename), int(std::strlen(u.nodename)));
  }
  XSizeHints size{};
  size.flags = USSize | PMinSize;
  size.width = w;
  size.height = h;
  size.min_width = 16;
  size.min_height = 16;
  XSetWMNormalHints(dpy, win, &size);
  // Ruffle's desktop/assets/favicon-32.rgba: 32x32, here one flat colour.
  std::vector<unsigned long> icon(2 + 32 * 32, 0xff3f7fbfUL);
  icon[0] = icon[1] = 32;
  XChangeProperty(dpy, win, XInternAtom(dpy, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(icon.data()), int(icon.size()));
  Atom protocols[] = {wmDelete, XInternAtom(dpy, "_NET_WM_PING", False)};
  XSetWMProtocols(dpy, win, protocols, 2);
  setTitle(win, title);
  XSelectInput(dpy, win, StructureNotifyMask);
  return win;
}

// The movie's window up to its load: made, then retitled when the player is built
// (desktop/src/player.rs:342), before the movie is fetched.
void startMovieWindow(int w, int h, int x, int y) {
  if (!connect()) {
    writeLine(stderr, "no X display");
    std::exit(3);
  }
  game = makeWindow(w, h, x, y, "Ruffle");
  XFlush(dpy);
  setTitle(game, "Ruffle - Client.swf");
  XFlush(dpy);
}

// Ruffle logs a failed fetch of its movie as "Async error: <error>" (desktop/src/player.rs:546),
// the error of a 404 reading as core/src/loader.rs:176 with frontend-utils/src/backends/
// navigator.rs:262-268 fills it. The console layer (desktop/src/main.rs:175-178,
// tracing-subscriber 0.3.23's Full format) colours it unless NO_COLOR is set and not empty.
void logMovieFailure() {
  char ts[64];
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()) % 1000000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::size_t n = std::strftime(ts, sizeof ts, "%Y-%m-%dT%H:%M:%S", &tm);
  std::snprintf(ts + n, sizeof ts - n, ".%06ldZ", long(us.count()));
  const std::string target = "ruffle_desktop::player";
  const std::string msg =
      "Async error: HTTP Status is not OK: Got 404 Not Found status: 404 redirected: false "
      "length: 0";
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor && *noColor)
    writeLine(stdout, std::string(ts) + " ERROR " + target + ": " + msg);
  else
    writeLine(stdout, "\x1b[2m" + std::string(ts) + "\x1b[0m \x1b[31mERROR\x1b[0m \x1b[2m" +
                          target + "\x1b[0m\x1b[2m:\x1b[0m " + msg);
}

// The backend Ruffle was told to draw with (desktop/src/cli.rs `--graphics`), "default" without.
std::string graphicsBackend() {
  for (size_t i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == "--graphics" || arguments[i] == "-g") return arguments[i + 1];
  return "default";
}

// A panic in Ruffle: Rust's default hook reports it on standard error, then Ruffle's hook shows
// its crash box and returns, and the panic aborts (desktop/src/main.rs:142-147, 77-99; Cargo.toml
// panic = "abort" for release builds). On Linux the box is rfd's message dialog, which its
// xdg-portal backend shows by starting zenity: a child process, in the player's process group.
// The default text is the common case, the panic of desktop/src/app.rs:494-502 on a machine
// without a graphics backend.
[[noreturn]] void panicLikeRuffle(std::string message) {
  if (message.empty())
    message =
        "GUI controller should be created: No compatible graphics backends of any kind were "
        "available";
  writeLine(stderr, "\nthread 'main' (" + std::to_string(getpid()) +
                        ") panicked at desktop/src/app.rs:502:14:\n" + message +
                        "\nnote: run with `RUST_BACKTRACE=1` environment variable to display a "
                        "backtrace");
  if (dpy) XFlush(dpy);
  pid_t dialog = fork();
  if (dialog == 0) {
    // A program of its own, as zenity is; it waits for an answer that a test never gives, so it
    // has a life limit of its own.
    alarm(90);
    char self[] = "/proc/self/exe", mode[] = "--crash-dialog";
    char* argv[] = {self, mode, nullptr};
    execv(self, argv);
    for (;;) pause();
  }
  if (const char* file = std::getenv("QLM_STANDIN_ARGS"); file && *file && dialog > 0) {
    std::ofstream out(std::string(file) + ".dialog", std::ios::binary | std::ios::trunc);
    out << dialog << "\n";
  }
  if (dialog > 0)
    while (waitpid(dialog, nullptr, 0) < 0 && errno == EINTR) {
    }
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

// The crash dialog's process: a window titled "Ruffle" with zenity's class, until it is closed.
[[noreturn]] void crashDialog() {
  Display* d = XOpenDisplay(nullptr);
  if (!d)
    for (;;) pause();
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 420, 160, 0, 0,
                                 WhitePixel(d, DefaultScreen(d)));
  std::string name = "zenity", cls = "Zenity";
  XClassHint hint{name.data(), cls.data()};
  XSetClassHint(d, w, &hint);
  unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  std::string title = "Ruffle";
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                  int(title.size()));
  Atom close = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &close, 1);
  XSelectInput(d, w, StructureNotifyMask);
  XMapWindow(d, w);
  XFlush(d);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if ((e.type == ClientMessage && Atom(e.xclient.data.l[0]) == close) || e.type == DestroyNotify)
      std::exit(0);
  }
}

// splitmix64: a well-spread number for each (seed, start).
uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The fates of `chaos`, with their weights and scripts; `r` gives further numbers.
std::pair<std::string, std::string> chaosFate(uint64_t seed, uint64_t n) {
  uint64_t r = mix(seed * 0x100000001b3ULL + n);
  auto next = [&r](long lo, long hi) {
    r = mix(r);
    return std::to_string(lo + long(r % uint64_t(hi - lo + 1)));
  };
  struct fate {
    const char* name;
    int weight;
  };
  const fate fates[] = {{"shows-exits", 24}, {"stays", 14},     {"unloaded", 16}, {"rejected", 8},
                        {"panic", 8},        {"slow-show", 16}, {"nodraw", 8},    {"crash", 6}};
  int total = 0;
  for (const fate& f : fates) total += f.weight;
  r = mix(r);
  int pick = int(r % uint64_t(total));
  std::string name;
  for (const fate& f : fates) {
    if (pick < f.weight) {
      name = f.name;
      break;
    }
    pick -= f.weight;
  }
  // The movie's window comes after it has loaded, a few hundred milliseconds in.
  const std::string load = "hidden 1400 800;sleep " + next(100, 1500) + ";show";
  std::string script;
  if (name == "shows-exits")
    script = load + ";sleep " + next(3000, 60000) + ";exit 0";
  else if (name == "stays")
    script = load;
  else if (name == "unloaded")
    // The movie's download may fail at once or after a long wait, past the launcher's deadline.
    script = "sleep " + next(100, 45000) + ";unloaded";
  else if (name == "rejected")
    script =
        "err error: unexpected argument '--load-behavior' found;err ;err Usage: ruffle "
        "[OPTIONS] [FILE];err ;err For more information, try '--help'.;exit 2";
  else if (name == "panic")
    script = "sleep " + next(100, 2000) + ";panic called `Option::unwrap()` on a `None` value";
  else if (name == "slow-show")
    script = "hidden 1400 800;sleep " + next(3000, 40000) + ";show";
  else if (name == "nodraw")
    script = "nodraw default,vulkan;" + load;
  else
    script = "sleep " + next(100, 5000) + ";crash";
  return {name, script};
}

void runScript(const std::string& s);

// `chaos SEED FILE`: the start's number is the count of lines in FILE, which is locked meanwhile.
void chaos(const std::vector<std::string>& a) {
  uint64_t seed = a.size() > 1 ? std::strtoull(a[1].c_str(), nullptr, 0) : 0;
  uint64_t n = 0;
  std::string name, script;
  if (a.size() > 2) {
    int fd = open(a[2].c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      flock(fd, LOCK_EX);
      std::ifstream in(a[2]);
      for (std::string line; std::getline(in, line);) ++n;
      std::tie(name, script) = chaosFate(seed, n);
      std::string line = std::to_string(n) + " " + std::to_string(getpid()) + " " + name + "\n";
      if (write(fd, line.data(), line.size()) < 0) {
      }
      flock(fd, LOCK_UN);
      close(fd);
    }
  }
  if (script.empty()) std::tie(name, script) = chaosFate(seed, uint64_t(getpid()));
  runScript(script);
}

void wmState(long action, const char* a, const char* b) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = game;
  e.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = action;
  e.xclient.data.l[1] = long(XInternAtom(dpy, a, False));
  e.xclient.data.l[2] = b ? long(XInternAtom(dpy, b, False)) : 0;
  e.xclient.data.l[3] = 1;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
}

void step(const std::string& line) {
  size_t sp = line.find(' ');
  std::string cmd = line.substr(0, sp);
  std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
  std::vector<std::string> a = words(line);
  auto arg = [&](size_t i, long fallback = 0) {
    return i < a.size() ? number(a[i], fallback) : fallback;
  };
  bool needsGame = cmd == "show" || cmd == "hide" || cmd == "dialog" || cmd == "title" ||
                   cmd == "icons" || cmd == "size" || cmd == "move" || cmd == "maximize" ||
                   cmd == "minimize" || cmd == "restore";
  if (needsGame && (!dpy || !game)) return;
  if (cmd == "out") {
    writeLine(stdout, rest);
  } else if (cmd == "err") {
    writeLine(stderr, rest);
  } else if (cmd == "lines") {
    for (long i = 1; i <= arg(1); ++i) writeLine(stdout, "line " + std::to_string(i));
  } else if (cmd == "sleep") {
    sleepPumping(arg(1));
  } else if (cmd == "hang") {
    std::this_thread::sleep_for(std::chrono::milliseconds(arg(1)));
  } else if (cmd == "nopid") {
    withPid = false;
  } else if (cmd == "claim") {
    claimedPid = static_cast<unsigned long>(arg(1));
  } else if (cmd == "window" || cmd == "hidden") {
    int w = int(arg(1, 800)), h = int(arg(2, 600));
    startMovieWindow(w, h, int(arg(3, 0)), int(arg(4, 0)));
    // Once the movie's header is in: sized, then shown (desktop/src/app.rs:297-339).
    XResizeWindow(dpy, game, unsigned(w), unsigned(h));
    if (cmd == "window") XMapWindow(dpy, game);
  } else if (cmd == "unloaded") {
    startMovieWindow(800, 600, 0, 0);
    logMovieFailure();
  } else if (cmd == "show") {
    XMapWindow(dpy, game);
  } else if (cmd == "hide") {
    XUnmapWindow(dpy, game);
  } else if (cmd == "dialog") {
    Window d = makeWindow(300, 200, 40, 40, "Dialog");
    XSetTransientForHint(dpy, d, game);
    XMapWindow(dpy, d);
  } else if (cmd == "title") {
    setTitle(game, rest);
  } else if (cmd == "icons") {
    unsigned long icon[] = {2, 2, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
    XChangeProperty(dpy, game, XInternAtom(dpy, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(icon), 6);
  } else if (cmd == "size") {
    XResizeWindow(dpy, game, unsigned(arg(1, 1)), unsigned(arg(2, 1)));
  } else if (cmd == "move") {
    XMoveWindow(dpy, game, int(arg(1)), int(arg(2)));
  } else if (cmd == "maximize") {
    wmState(1, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
  } else if (cmd == "minimize") {
    XIconifyWindow(dpy, game, DefaultScreen(dpy));
  } else if (cmd == "restore") {
    wmState(0, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    XMapWindow(dpy, game);
  } else if (cmd == "exit") {
    if (dpy) XFlush(dpy);
    std::exit(int(arg(1)));
  } else if (cmd == "crash") {
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (cmd == "panic") {
    panicLikeRuffle(rest);
  } else if (cmd == "nodraw") {
    if (("," + rest + ",").find("," + graphicsBackend() + ",") != std::string::npos)
      panicLikeRuffle("");
  } else if (cmd == "chaos") {
    chaos(a);
  }
  if (dpy) XFlush(dpy);
  pump();
}

std::string scriptText() {
  const char* s = std::getenv("QLM_STANDIN_SCRIPT");
  if (!s) return {};
  if (s[0] != '@') return s;
  std::ifstream in(s + 1, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void runScript(const std::string& s) {
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find_first_of(";\r\n", i);
    if (j == std::string::npos) j = s.size();
    std::string line = s.substr(i, j - i);
    size_t b = line.find_first_not_of(' ');
    if (b != std::string::npos) step(line.substr(b));
    i = j + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--crash-dialog") crashDialog();
  recordStart(argc, argv);
  const char* limit = std::getenv("QLM_STANDIN_MAX_MS");
  long life = limit && *limit ? std::strtol(limit, nullptr, 0) : 90000;
  std::thread([life] {
    std::this_thread::sleep_for(std::chrono::milliseconds(life));
    _exit(237);
  }).detach();

  runScript(scriptText());
  for (;;) sleepPumping(1000);
}
