#include <gtest/gtest.h>

#include "app/logic/ToolWindowLayout.h"

namespace tw {
namespace {

TEST(ToolWindowLayoutTest, FloatingWindowsStartAroundTheMainWindow) {
  const ScreenRect main{100, 200, 500, 800};
  const ScreenRect everywhere{-1000, -1000, 3000, 3000};
  const auto layout =
      ToolWindowLayout::Place(main, 104, {300, 50}, {250, 400}, {260, 300}, {228, 80}, everywhere);
  EXPECT_EQ(layout.terminal, (ScreenRect{-199, 200, 101, 800}));
  EXPECT_EQ(layout.editRegister, (ScreenRect{500, 200, 750, 600}));
  EXPECT_EQ(layout.desTool, (ScreenRect{500, 600, 760, 900}));
  EXPECT_EQ(layout.pcscState, (ScreenRect{100, 120, 500, 200}));
}

// Small screens: each window keeps its size and moves just far enough onto the work area.
TEST(ToolWindowLayoutTest, FloatingWindowsAreMovedFullyOntoTheWorkArea) {
  const struct {
    const char* name;
    ScreenRect workArea;
    ScreenRect main;
    ScreenRect terminal, editRegister, desTool, pcscState;
  } cases[] = {
      // 1366 x 768 with a panel of 28 at the top.
      {"1366x768Left", {0, 28, 1366, 768}, {200, 128, 800, 668},
       {0, 128, 300, 668}, {800, 128, 1050, 528}, {800, 468, 1060, 768}, {200, 48, 800, 128}},
      {"1366x768Right", {0, 28, 1366, 768}, {700, 60, 1300, 600},
       {401, 60, 701, 600}, {1116, 60, 1366, 460}, {1106, 460, 1366, 760}, {700, 28, 1300, 108}},
      // 1280 x 900, the main window at the top left corner.
      {"1280x900TopLeft", {0, 0, 1280, 900}, {0, 0, 600, 540},
       {0, 0, 300, 540}, {600, 0, 850, 400}, {600, 400, 860, 700}, {0, 0, 600, 80}},
      // A window larger than the area keeps its top left corner inside it.
      {"TooSmall", {0, 0, 200, 300}, {0, 0, 100, 100},
       {0, 0, 300, 100}, {0, 0, 250, 400}, {0, 0, 260, 300}, {0, 0, 100, 80}},
  };
  for (const auto& c : cases) {
    const auto layout = ToolWindowLayout::Place(c.main, c.main.left + 4, {300, 50}, {250, 400}, {260, 300},
                                                {228, 80}, c.workArea);
    EXPECT_EQ(layout.terminal, c.terminal) << c.name;
    EXPECT_EQ(layout.editRegister, c.editRegister) << c.name;
    EXPECT_EQ(layout.desTool, c.desTool) << c.name;
    EXPECT_EQ(layout.pcscState, c.pcscState) << c.name;
  }
}

}  // namespace
}  // namespace tw
