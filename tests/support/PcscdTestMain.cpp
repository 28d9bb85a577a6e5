// GoogleTest main for tests against pcscd without widgets.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/SimPcscd.h"

int main(int argc, char** argv) {
  // Before any thread exists: a mount namespace is a per-thread attribute until then.
  if (!tw::test::IsolatePcscdSocket()) {
    std::fprintf(stderr, "note: no private /run/pcscd (not root?); using the machine's\n");
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
