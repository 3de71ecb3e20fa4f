// Process file descriptors: how the helper keeps hold of the game it brands.
#pragma once

#include <sys/types.h>

#include "unique_fd.h"

namespace lnx {

// The descriptor number under which the launcher hands the player's pidfd to the helper, so that
// the helper watches that very process even if its id has since passed to another.
inline constexpr int kHeldPidfd = 3;

// A pidfd for `pid`: the one held at kHeldPidfd when it refers to that process (or to one that
// has ended), else a new one; none when the process cannot be watched.
uniqueFd gamePidfd(pid_t pid);

}  // namespace lnx
