#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "ui/WindowSnapper.h"

namespace tw {
namespace {

constexpr ScreenRect kDesktop{0, 0, 1920, 1080};

ScreenRect At(int left, int top, int width = 200, int height = 100) {
  return ScreenRect::FromPosition({left, top}, {width, height});
}

struct SnapCase {
  const char* what;
  ScreenRect window;
  std::vector<ScreenRect> others;
  ScreenRect expected;
};

void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.what; }

class WindowSnapperTest : public testing::TestWithParam<SnapCase> {};

TEST_P(WindowSnapperTest, SnapsEdgesCloserThanEightPixels) {
  const SnapCase& c = GetParam();
  const WindowSnapper snapper;
  const ScreenRect result = snapper.Snap(c.window, kDesktop, c.others);
  EXPECT_EQ(result, c.expected) << c.what << ": got " << result.left << ',' << result.top << ','
                                << result.right << ',' << result.bottom;
  EXPECT_EQ(result.Size(), c.window.Size()) << c.what;
}

constexpr ScreenRect kMain{500, 300, 900, 700};

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowSnapperTest,
    testing::Values(
        SnapCase{"left 7", At(7, 500), {}, At(0, 500)},
        SnapCase{"left 8", At(8, 500), {}, At(8, 500)},
        SnapCase{"left -7", At(-7, 500), {}, At(0, 500)},
        SnapCase{"left -8", At(-8, 500), {}, At(-8, 500)},
        SnapCase{"top 7", At(600, 7), {}, At(600, 0)},
        SnapCase{"top 8", At(600, 8), {}, At(600, 8)},
        SnapCase{"right 7", At(1920 - 200 - 7, 500), {}, At(1720, 500)},
        SnapCase{"right 8", At(1920 - 200 - 8, 500), {}, At(1712, 500)},
        SnapCase{"bottom 7", At(600, 1080 - 100 - 7), {}, At(600, 980)},
        SnapCase{"bottom 8", At(600, 1080 - 100 - 8), {}, At(600, 972)},
        SnapCase{"corner", At(1715, 3), {}, At(1720, 0)},
        // Near both sides: the left test runs first, then the right one moves it on.
        SnapCase{"both sides", At(3, 500, 1915, 100), {}, At(5, 500, 1915, 100)},
        SnapCase{"right edge to other's left", At(293, 400), {kMain}, At(300, 400)},
        SnapCase{"8 px gap to other's left", At(292, 400), {kMain}, At(292, 400)},
        SnapCase{"left edge to other's right", At(905, 350), {kMain}, At(900, 350)},
        SnapCase{"left edges aligned", At(495, 650), {kMain}, At(500, 650)},
        SnapCase{"below, not adjacent", At(495, 750), {kMain}, At(495, 750)},
        SnapCase{"left edges aligned inside", At(504, 650), {kMain}, At(500, 650)},
        SnapCase{"right edges aligned", At(706, 650), {kMain}, At(700, 650)},
        // Above the other: not overlapping vertically, so the left edges stay apart; the
        // bottom snaps onto the other's top.
        SnapCase{"stacked above", At(503, 197), {kMain}, At(503, 200)},
        SnapCase{"stacked below", At(520, 706), {kMain}, At(520, 700)},
        SnapCase{"tops aligned", At(905, 295), {kMain}, At(900, 300)},
        SnapCase{"near a corner only", At(293, 195), {kMain}, At(293, 195)},
        SnapCase{"far away", At(100, 100), {kMain}, At(100, 100)},
        SnapCase{"touching edges overlap", At(300, 703), {kMain}, At(300, 700)},
        // Narrower than the snap distance: each test sees the previous one's result.
        SnapCase{"narrow window", At(495, 400, 7, 50), {kMain}, At(500, 400, 7, 50)},
        SnapCase{"desktop first, then windows", At(3, 400), {At(205, 350, 300, 300)},
                 At(5, 400)},
        SnapCase{"later window wins", At(293, 400), {kMain, At(0, 390, 295, 300)},
                 At(295, 400)}),
    [](const testing::TestParamInfo<SnapCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) {
        name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
      }
      return name;
    });

TEST(WindowSnapperDragTest, FollowsTheCursorKeepingTheGrabOffsetAndSize) {
  WindowSnapper snapper;
  snapper.BeginDrag(At(100, 100, 300, 200), {150, 110});
  EXPECT_EQ(snapper.DragTo({457, 310}, kDesktop, {}), At(407, 300, 300, 200));
  EXPECT_EQ(snapper.DragTo({56, 115}, kDesktop, {}), At(0, 105, 300, 200));
  const ScreenRect other = At(700, 0, 100, 1000);
  EXPECT_EQ(snapper.DragTo({453, 300}, kDesktop, std::vector<ScreenRect>{other}),
            At(400, 290, 300, 200));
}

TEST(WindowSnapperDragTest, DesktopOffsetFromTheOriginIsHonoured) {
  const WindowSnapper snapper(8);
  const ScreenRect workArea{0, 30, 1920, 1050};
  EXPECT_EQ(snapper.Snap(At(600, 35), workArea, {}), At(600, 30));
  EXPECT_EQ(snapper.Snap(At(600, 1050 - 100 - 4), workArea, {}), At(600, 950));
}

TEST(WindowSnapperPartnersTest, HiddenFloatingWindowsNeverAttractTheMainWindowAlwaysDoes) {
  const std::vector<WindowSnapper::Window> windows = {
      {At(0, 0), false, true},       // main window (its visible flag does not matter)
      {At(300, 0), true, false},     // Terminal
      {At(600, 0), false, false},    // DES Tool, hidden
      {At(900, 0), true, false},     // Edit Register
  };
  EXPECT_EQ(WindowSnapper::PartnersOf(0, windows),
            (std::vector<ScreenRect>{At(300, 0), At(900, 0)}));
  EXPECT_EQ(WindowSnapper::PartnersOf(1, windows),
            (std::vector<ScreenRect>{At(0, 0), At(900, 0)}));
  EXPECT_EQ(WindowSnapper::PartnersOf(3, windows),
            (std::vector<ScreenRect>{At(0, 0), At(300, 0)}));
}

}  // namespace
}  // namespace tw
