#include "unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace {

bool isOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

// Two fresh descriptors, the ends of a pipe.
std::pair<int, int> twoFds() {
  int fds[2];
  EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
  return {fds[0], fds[1]};
}

TEST(UniqueFd, ClosesWhatItHoldsOnceOnly) {
  auto [a, b] = twoFds();
  {
    lnx::uniqueFd owner(a);
    EXPECT_TRUE(owner);
    EXPECT_EQ(owner.get(), a);

    // Moving hands over the descriptor and leaves the source empty.
    lnx::uniqueFd moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_EQ(owner.get(), -1);
    EXPECT_EQ(moved.get(), a);

    // Assigning over an owner closes what it held.
    lnx::uniqueFd other(b);
    other = std::move(moved);
    EXPECT_FALSE(isOpen(b));
    EXPECT_TRUE(isOpen(a));
    EXPECT_EQ(other.get(), a);
  }
  EXPECT_FALSE(isOpen(a));
}

TEST(UniqueFd, ResetAndRelease) {
  auto [a, b] = twoFds();
  lnx::uniqueFd owner(a);
  owner.reset(b);
  EXPECT_FALSE(isOpen(a));
  EXPECT_EQ(owner.get(), b);

  int given = owner.release();
  EXPECT_EQ(given, b);
  EXPECT_FALSE(owner);
  owner.reset();
  EXPECT_TRUE(isOpen(b));  // no longer its to close
  close(b);

  // A failed call's -1, or any negative value, is no descriptor.
  lnx::uniqueFd none(-7);
  EXPECT_FALSE(none);
  EXPECT_EQ(none.get(), -1);
}

}  // namespace
