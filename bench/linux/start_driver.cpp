// Starts WebKitGTK programs in turn, each with the first-message probe preloaded, and measures
// for each start: the time from fork to the page's first script message, and the total PSS of
// the program and every process below it (WebKit's web and network processes, their sandbox)
// once that total has settled. Prints one line a start, then the medians of each program.
//   start_driver <probe.so> <runs> <settle-ms> <label>=<program> [<label>=<program> ...]
// Runs alternate between the programs, in a turned order every other round (A B, B A, ...),
// after one start of each that is not counted. Each program has XDG_CONFIG_HOME, XDG_CACHE_HOME
// and XDG_DATA_HOME of its own under TMPDIR, kept from start to start as a player's are: the
// uncounted first start is the one that finds them empty. DISPLAY is the caller's.
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

long long nowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The parent of each process, from /proc/<pid>/stat.
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  DIR* d = opendir("/proc");
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s;
    std::getline(in, s);
    // The name in parentheses may hold spaces; the fields after its last ')' are plain.
    auto close = s.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(s.substr(close + 1));
    char state;
    pid_t ppid;
    if (rest >> state >> ppid) out[pid] = ppid;
  }
  closedir(d);
  return out;
}

std::vector<pid_t> treeOf(pid_t root) {
  auto ps = parents();
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (auto [pid, ppid] : ps)
      if (ppid == tree[i]) tree.push_back(pid);
  return tree;
}

// The program's file name (argv[0] without its folder): comm is cut at 15 characters.
std::string nameOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string s;
  std::getline(in, s, '\0');
  return fs::path(s).filename().string();
}

long pssKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Pss:", 0) == 0) return std::atol(line.c_str() + 4);
  return 0;  // gone, or a zombie
}

struct memory {
  long totalKiB = 0;
  std::map<std::string, long> byName;  // KiB, processes of one name added up
};

memory measure(pid_t root) {
  memory m;
  for (pid_t p : treeOf(root)) {
    long k = pssKiB(p);
    m.totalKiB += k;
    m.byName[nameOf(p)] += k;
  }
  return m;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// CPU time (user and system, all threads) the process has used so far, in ms.
double cpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  std::getline(in, s);
  auto close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  double ticks = 0;
  // Fields 14 and 15, utime and stime; the rest begins at field 3.
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i >= 14) ticks += std::atof(field.c_str());
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Other processes on the machine that map WebKit's libraries (other launchers, tests, their web
// processes): PSS divides shared pages among all the processes that map them, so while they run
// ours reads low.
int otherWebKitProcesses(pid_t root) {
  auto ours = treeOf(root);
  int n = 0;
  for (auto [pid, ppid] : parents()) {
    if (std::find(ours.begin(), ours.end(), pid) != ours.end() || pid == getpid()) continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(in, line))
      if (line.find("libjavascriptcoregtk") != std::string::npos) {
        ++n;
        break;
      }
  }
  return n;
}

struct result {
  double startMs = 0;
  double cpuMs = 0;  // the program's own process, at its first message
  int others = 0;    // other processes mapping WebKit when the PSS was taken
  memory mem;
};

// Waits for every process left below us (we are their subreaper) to end; kills them after 10 s.
void reapAll() {
  auto until = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    pid_t r = waitpid(-1, nullptr, WNOHANG);
    if (r < 0) return;  // no children left
    if (r > 0) continue;
    if (std::chrono::steady_clock::now() > until) {
      for (pid_t p : treeOf(getpid()))
        if (p != getpid()) kill(p, SIGKILL);
      until += 10s;
    }
    std::this_thread::sleep_for(10ms);
  }
}

bool runOnce(const std::string& probe, const std::string& program, const fs::path& dir,
             int settleMs, result& out) {
  fs::path mark = dir / "first-message";
  fs::remove(mark);
  for (const char* sub : {"config", "cache", "data"}) fs::create_directories(dir / sub);

  long long t0 = nowNs();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("LD_PRELOAD", probe.c_str(), 1);
    setenv("QLM_PROBE_FILE", mark.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // Their warnings (no accessibility bus on Xvfb) would drown the results.
    if (FILE* log = std::fopen((dir / "stderr.log").c_str(), "a")) dup2(fileno(log), 2);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return false;

  bool seen = false;
  auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(mark)) {
      seen = true;
      break;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    std::this_thread::sleep_for(1ms);
  }
  if (seen) {
    out.cpuMs = cpuMs(pid);
    out.startMs = static_cast<double>(std::atoll(readFile(mark).c_str()) - t0) / 1e6;
    // Settled: at least settleMs after the first message, then no change above 1 MiB across
    // four samples half a second apart, or 20 s at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    std::vector<long> last;
    auto limit = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      out.mem = measure(pid);
      last.push_back(out.mem.totalKiB);
      if (last.size() >= 4) {
        auto [lo, hi] = std::minmax_element(last.end() - 4, last.end());
        if (*hi - *lo <= 1024) break;
      }
      if (std::chrono::steady_clock::now() > limit) break;
      std::this_thread::sleep_for(500ms);
    }
    out.others = otherWebKitProcesses(pid);
  }
  kill(pid, SIGTERM);
  reapAll();
  return seen;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <probe.so> <runs> <settle-ms> <label>=<program>...\n", argv[0]);
    return 2;
  }
  std::string probe = fs::absolute(argv[1]);
  int runs = std::atoi(argv[2]);
  int settleMs = std::atoi(argv[3]);
  std::vector<std::pair<std::string, std::string>> programs;
  for (int i = 4; i < argc; ++i) {
    std::string a = argv[i];
    auto eq = a.find('=');
    if (eq == std::string::npos) return 2;
    programs.emplace_back(a.substr(0, eq), a.substr(eq + 1));
  }
  // WebKit's processes outlive a killed program; as their subreaper we can wait for them.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/qlm-start.XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  fs::path home = pattern;

  std::map<std::string, std::vector<result>> results;
  for (int round = -1; round < runs; ++round) {
    auto order = programs;
    if (round % 2) std::reverse(order.begin(), order.end());
    for (auto& [label, program] : order) {
      result r;
      if (!runOnce(probe, program, home / label, round < 0 ? 0 : settleMs, r)) {
        std::fprintf(stderr, "%s: no first message from %s\n", label.c_str(), program.c_str());
        fs::remove_all(home);
        return 1;
      }
      if (round < 0) continue;  // warm-up
      std::printf("run %2d %-10s first message %7.1f ms (CPU %6.1f ms)  PSS %6.1f MiB (", round + 1,
                  label.c_str(), r.startMs, r.cpuMs, r.mem.totalKiB / 1024.0);
      const char* sep = "";
      for (auto& [name, kib] : r.mem.byName) {
        std::printf("%s%s %.1f", sep, name.c_str(), kib / 1024.0);
        sep = ", ";
      }
      std::printf("; %d other WebKit processes", r.others);
      std::printf(")\n");
      std::fflush(stdout);
      results[label].push_back(r);
    }
  }
  fs::remove_all(home);
  auto stats = [](const char* what, std::vector<double> v) {
    std::printf(" %s %.1f min %.1f max %.1f", what, median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  };
  for (auto& [label, program] : programs) {
    std::vector<double> start, cpu, pss, alone;
    for (auto& r : results[label]) {
      start.push_back(r.startMs);
      cpu.push_back(r.cpuMs);
      pss.push_back(r.mem.totalKiB / 1024.0);
      if (r.others == 0) alone.push_back(r.mem.totalKiB / 1024.0);
    }
    std::printf("median %s runs %zu", label.c_str(), start.size());
    stats("first-message-ms", start);
    stats("cpu-ms", cpu);
    stats("pss-mib", pss);
    std::printf(" alone-runs %zu", alone.size());
    if (!alone.empty()) stats("alone-pss-mib", alone);
    std::printf("\n");
  }
  // The two starts of a round are close in time, so their ratio is less swayed by load that
  // comes and goes than the ratio of the medians.
  if (programs.size() == 2) {
    std::vector<double> ratios;
    auto& a = results[programs[0].first];
    auto& b = results[programs[1].first];
    for (std::size_t i = 0; i < a.size(); ++i) ratios.push_back(b[i].startMs / a[i].startMs);
    std::printf("median of round ratios %s/%s %.3f\n", programs[1].first.c_str(),
                programs[0].first.c_str(), median(ratios));
  }
  return 0;
}
