#include <gtest/gtest.h>

#include "ToolWindowLayout.h"

namespace tw {
namespace {

TEST(ToolWindowLayoutTest, FloatingWindowsStartAroundTheMainWindow) {
  const ScreenRect main{100, 200, 500, 800};
  const auto layout =
      ToolWindowLayout::Place(main, 104, {300, 50}, {250, 400}, {260, 300}, {228, 80});
  EXPECT_EQ(layout.terminal, (ScreenRect{-199, 200, 101, 800}));
  EXPECT_EQ(layout.editRegister, (ScreenRect{500, 200, 750, 600}));
  EXPECT_EQ(layout.desTool, (ScreenRect{500, 600, 760, 900}));
  EXPECT_EQ(layout.pcscState, (ScreenRect{100, 120, 500, 200}));
}

}  // namespace
}  // namespace tw
