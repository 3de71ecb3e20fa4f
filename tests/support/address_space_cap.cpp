/*
 * Lowers the soft RLIMIT_AS for the object's lifetime and puts the old soft limit back in the
 * destructor, leaving the hard limit as it was read.
 */
#include "address_space_cap.h"

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

addressSpaceCap::addressSpaceCap(std::size_t extra) {
  unsigned long long pages = 0;
  std::ifstream statm("/proc/self/statm");
  rlimit lim{};
  if (!(statm >> pages) || getrlimit(RLIMIT_AS, &lim) != 0) return;
  // The count is in pages: 1000 pages of 4096 bytes and an extra of 1000000 give 5096000 bytes.
  const unsigned long long want =
      pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + extra;
  if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur <= want) return;
  oldSoft_ = lim.rlim_cur;
  lim.rlim_cur = want;
  set_ = setrlimit(RLIMIT_AS, &lim) == 0;
}

addressSpaceCap::~addressSpaceCap() {
  rlimit lim{};
  if (!set_ || getrlimit(RLIMIT_AS, &lim) != 0) return;
  lim.rlim_cur = oldSoft_;
  setrlimit(RLIMIT_AS, &lim);
}
#else
addressSpaceCap::addressSpaceCap(std::size_t) {}
addressSpaceCap::~addressSpaceCap() {}
#endif
