// GoogleTest main for widget tests against pcscd: a private pcscd socket folder first (before
// any thread exists), then one QApplication on the offscreen platform unless chosen otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "SimPcscd.h"

int main(int argc, char** argv) {
  if (!tw::test::IsolatePcscdSocket()) {
    std::fprintf(stderr, "note: no private /run/pcscd (not root?); using the machine's\n");
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
