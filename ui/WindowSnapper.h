// Magnetic snapping of the main window and the floating windows while one of them is dragged
// by its caption: edges closer than the snap distance to a screen edge or to another window's
// edge jump onto it. Pure geometry; the views apply the result where the window system lets an
// application place its windows.
#pragma once

#include <span>
#include <vector>

#include "ui/ScreenGeometry.h"

namespace tw {

class WindowSnapper {
 public:
  static constexpr int kDefaultSnapDistance = 8;

  // A window that may attract the dragged one.
  struct Window {
    ScreenRect rect;
    bool visible = true;
    bool isMain = false;
  };

  explicit WindowSnapper(int snapDistance = kDefaultSnapDistance) : snap_(snapDistance) {}

  // Caption pressed: remembers the cursor's offset from the window's top-left corner and the
  // window's size.
  void BeginDrag(const ScreenRect& window, ScreenPoint cursor);

  // One move step: the window at the cursor minus the offset, snapped to the desktop and then
  // to each of the others in turn.
  ScreenRect DragTo(ScreenPoint cursor, const ScreenRect& desktop,
                    std::span<const ScreenRect> others) const;

  // Desktop edges first (top, left, right, bottom), then the others in order.
  ScreenRect Snap(ScreenRect window, const ScreenRect& desktop,
                  std::span<const ScreenRect> others) const;

  // The windows that attract windows[self]: the main window snaps to the visible floating
  // windows, a floating window to the main window and to the other visible floating windows.
  static std::vector<ScreenRect> PartnersOf(std::size_t self, std::span<const Window> windows);

 private:
  bool Near(int a, int b) const;
  ScreenRect SnapToDesktop(ScreenRect r, const ScreenRect& desktop) const;
  ScreenRect SnapToWindow(ScreenRect r, const ScreenRect& other) const;

  int snap_;
  ScreenPoint grabOffset_;
  ScreenSize size_;
};

}  // namespace tw
