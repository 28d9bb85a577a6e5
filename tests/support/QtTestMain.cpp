// GoogleTest main for widget tests: a private pcscd socket folder first (before any thread
// exists), so that no other pcscd on the machine shows up in the windows, then one
// QApplication for all tests, on the offscreen platform unless the caller chose another
// (xvfb-run, a desktop session). Listing the tests at build time needs no display either.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "tests/support/SimPcscd.h"

int main(int argc, char** argv) {
  if (!tw::test::IsolatePcscdSocket()) {
    std::fprintf(stderr, "note: no private /run/pcscd (not root?); using the machine's\n");
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
