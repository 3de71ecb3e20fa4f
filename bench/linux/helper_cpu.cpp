// The branding helper's CPU on a busy desktop: a game window of a process of its own, 60 other
// top-level windows, one of them moved every 10 ms, and "quellmar --game-window <game>" branding
// the game meanwhile. Prints each run's share of one core the helper used while the windows
// moved, then the median.
//   helper_cpu QUELLMAR [RUNS] [SECONDS]
// Runs on the X server DISPLAY names, with no window manager needed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int kWindows = 60;
constexpr std::chrono::milliseconds kMoveEvery{10};

// A game as the player makes it: one window with its pid, mapped, handling events until killed.
[[noreturn]] void runGame() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) _exit(3);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 800, 600, 0, 0,
                                 BlackPixel(d, DefaultScreen(d)));
  unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  XStoreName(d, w, "Ruffle - Client.swf");
  XMapWindow(d, w);
  XSync(d, False);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
  }
}

// User and system time of a process, all its threads, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name, in parentheses, may hold spaces: fields are counted after its end.
  auto close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Fields 3 to 13, then utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) rest >> field;
  rest >> utime >> stime;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The helper's share of one core, in percent, over `seconds` of moving windows.
double oneRun(const std::string& quellmar, double seconds) {
  pid_t game = fork();
  if (game < 0) std::exit(2);
  if (game == 0) runGame();

  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "helper_cpu: no X display\n");
    std::exit(2);
  }
  std::vector<Window> others;
  for (int i = 0; i < kWindows; ++i) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 20 * (i % 10), 20 * (i / 10), 200, 150,
                                   0, 0, WhitePixel(d, DefaultScreen(d)));
    XStoreName(d, w, ("other " + std::to_string(i)).c_str());
    XMapWindow(d, w);
    others.push_back(w);
  }
  XSync(d, False);

  std::string pidText = std::to_string(game);
  std::vector<char*> argv{const_cast<char*>(quellmar.c_str()), const_cast<char*>("--game-window"),
                          pidText.data(), nullptr};
  pid_t helper = 0;
  if (posix_spawn(&helper, quellmar.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "helper_cpu: cannot start %s\n", quellmar.c_str());
    std::exit(2);
  }
  // Its first passes brand the game: that work is not what is measured.
  std::this_thread::sleep_for(std::chrono::seconds(1));

  const double cpu0 = cpuSeconds(helper);
  const auto t0 = clock_type::now();
  const auto end =
      t0 + std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(seconds));
  auto next = t0;
  for (long i = 0; clock_type::now() < end; ++i) {
    Window w = others[static_cast<size_t>(i % kWindows)];
    XMoveWindow(d, w, 300 + int(i % 97) * 7, 200 + int(i % 53) * 5);
    XRaiseWindow(d, w);
    XFlush(d);
    next += kMoveEvery;
    std::this_thread::sleep_until(next);
  }
  XSync(d, False);
  const double cpu1 = cpuSeconds(helper);
  const double wall = std::chrono::duration<double>(clock_type::now() - t0).count();

  kill(game, SIGKILL);
  waitpid(game, nullptr, 0);
  // The helper ends with the game.
  for (int i = 0; i < 300; ++i) {
    if (waitpid(helper, nullptr, WNOHANG) == helper) {
      helper = 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (helper) {
    std::fprintf(stderr, "helper_cpu: the helper outlived the game\n");
    kill(helper, SIGKILL);
    waitpid(helper, nullptr, 0);
  }
  XCloseDisplay(d);
  return 100.0 * (cpu1 - cpu0) / wall;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: helper_cpu QUELLMAR [RUNS] [SECONDS]\n");
    return 2;
  }
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  double seconds = argc > 3 ? std::atof(argv[3]) : 6.5;
  std::vector<double> shares;
  for (int i = 0; i < runs; ++i) {
    shares.push_back(oneRun(argv[1], seconds));
    std::printf("run %d helper-cpu-percent %.2f\n", i + 1, shares.back());
    std::fflush(stdout);
  }
  std::sort(shares.begin(), shares.end());
  std::printf("median helper-cpu-percent %.2f runs %d seconds %.1f windows %d\n",
              shares[shares.size() / 2], runs, seconds, kWindows);
  return 0;
}
