// The Linux tests' entry: every test program runs against an X server of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "x_session.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  auto x = std::make_unique<xvfbServer>();
  setenv("DISPLAY", x->display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  int rc = RUN_ALL_TESTS();
  x.reset();
  return rc;
}
