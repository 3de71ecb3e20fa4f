// What the soak reads of processes from /proc: the table of all of them, and the memory,
// descriptors and threads of one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace soak {

struct procInfo {
  pid_t pid = 0, ppid = 0, session = 0, group = 0;
  char state = '?';  // 'Z' for a zombie
  std::string exe;   // the program's path ("(deleted)" stripped), empty when unreadable
  std::vector<std::string> cmdline;
};

// Every process that can be read now, by id.
std::map<pid_t, procInfo> processTable();

// The processes below `root` (not `root` itself), in any order.
std::set<pid_t> descendants(const std::map<pid_t, procInfo>& table, pid_t root);

// Proportional set size in KiB (smaps_rollup); -1 when it cannot be read. It moves with the
// processes that share the same libraries (a player started or ended), not only with our own use.
long pssKib(pid_t pid);
// Anonymous memory in KiB (smaps_rollup: heap, stacks, allocations of the libraries), the process's
// own whatever else runs; -1 when it cannot be read.
long anonKib(pid_t pid);
// Open descriptors; -1 when they cannot be counted.
long fdCount(pid_t pid);
// Threads ("Threads:" of status); -1 when unreadable.
long threadCount(pid_t pid);

// The whole text of a file; empty when it cannot be read.
std::string fileText(const std::string& path);

// Wall-clock milliseconds since 1970, the time base of every soak record.
std::int64_t unixMs();

// splitmix64, the soak's one source of chance: the same seed plays the same choices.
class chance {
 public:
  explicit chance(std::uint64_t seed) : r_(seed) {}
  std::uint64_t next();
  // A whole number in [lo, hi].
  long between(long lo, long hi);
  // True with probability `p` in [0, 1].
  bool odds(double p);
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[static_cast<size_t>(between(0, long(from.size()) - 1))];
  }

 private:
  std::uint64_t r_;
};

}  // namespace soak
