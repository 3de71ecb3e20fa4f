#include "pidfd.h"

#include <sys/pidfd.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace lnx {

namespace {

// The "Pid:" line of a pidfd's fdinfo: the process it refers to, -1 once that has been reaped;
// none for a descriptor that is no pidfd.
bool refersTo(int fd, pid_t pid) {
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("Pid:", 0) != 0) continue;
    long held = std::stol(line.substr(4));
    return held == pid || held == -1;
  }
  return false;
}

}  // namespace

uniqueFd gamePidfd(pid_t pid) {
  if (refersTo(kHeldPidfd, pid)) return uniqueFd(kHeldPidfd);
  return uniqueFd(pidfd_open(pid, 0));
}

}  // namespace lnx
