/*
 * Reads process facts from Linux /proc, and supplies the clock and seeded random numbers. A file
 * that can't be opened comes back from fileText as empty text, which becomes a skipped process, an
 * empty command line or -1. The tree walk uses a table taken earlier, so it reflects that moment
 * and not the present.
 */
#include "soak_proc.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace soak {

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<pid_t, procInfo> processTable() {
  std::map<pid_t, procInfo> out;
  DIR* d = opendir("/proc");
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    pid_t pid = std::atoi(e->d_name);
    // Names that aren't numbers, such as "self", become 0 here and are skipped.
    if (pid <= 0) continue;
    const std::string base = "/proc/" + std::to_string(pid);
    std::string stat = fileText(base + "/stat");
    // The command name may itself hold spaces or ')', so only the last ')' ends it: in "42 (a) b)
    // S 1 42 42", close + 2 lands on "S".
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) continue;
    procInfo p;
    p.pid = pid;
    std::istringstream rest(stat.substr(close + 2));
    rest >> p.state >> p.ppid >> p.group >> p.session;
    char buf[4096];
    ssize_t n = readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
      p.exe.assign(buf, size_t(n));
      const std::string deleted = " (deleted)";
      if (p.exe.size() > deleted.size() &&
          p.exe.compare(p.exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        p.exe.resize(p.exe.size() - deleted.size());
    }
    std::string raw = fileText(base + "/cmdline");
    for (size_t at = 0; at < raw.size();) {
      auto end = raw.find('\0', at);
      // Without a final NUL, end is npos and substr cuts the oversized count to what is left.
      p.cmdline.push_back(raw.substr(at, end - at));
      at = end == std::string::npos ? raw.size() : end + 1;
    }
    out[pid] = std::move(p);
  }
  closedir(d);
  return out;
}

std::set<pid_t> descendants(const std::map<pid_t, procInfo>& table, pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  for (const auto& [pid, p] : table) children[p.ppid].push_back(pid);
  std::set<pid_t> out;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    pid_t at = todo.back();
    todo.pop_back();
    // Only a first insertion is queued, so the walk ends even if parent links form a loop.
    for (pid_t c : children[at])
      if (out.insert(c).second) todo.push_back(c);
  }
  return out;
}

namespace {

// The number after "<key>" on its line of a /proc text, or -1.
long field(const std::string& text, const std::string& key) {
  // The leading newline ties the key to a line start, so "Pss:" can't match inside "SwapPss:"; the
  // first line is compared separately.
  auto at = text.find("\n" + key);
  if (at == std::string::npos) {
    if (text.compare(0, key.size(), key) != 0) return -1;
    at = 0;
  } else {
    at += 1;
  }
  return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

}  // namespace

long pssKib(pid_t pid) {
  return field(fileText("/proc/" + std::to_string(pid) + "/smaps_rollup"), "Pss:");
}

long anonKib(pid_t pid) {
  return field(fileText("/proc/" + std::to_string(pid) + "/smaps_rollup"), "Anonymous:");
}

long fdCount(pid_t pid) {
  DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!d) return -1;
  long n = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

long threadCount(pid_t pid) {
  return field(fileText("/proc/" + std::to_string(pid) + "/status"), "Threads:");
}

std::int64_t unixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::uint64_t chance::next() {
  std::uint64_t x = (r_ += 0x9e3779b97f4a7c15ULL);
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

long chance::between(long lo, long hi) {
  // An empty or single-value range draws nothing, leaving the sequence where it was.
  if (hi <= lo) return lo;
  return lo + static_cast<long>(next() % static_cast<std::uint64_t>(hi - lo + 1));
}

bool chance::odds(double p) {
  // The top 53 bits over 2^53 give a value in [0, 1), so p = 0 never succeeds and p = 1 always
  // does.
  return static_cast<double>(next() >> 11) / 9007199254740992.0 < p;
}

}  // namespace soak
