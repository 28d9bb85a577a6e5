#include "ui/WindowSnapper.h"

#include <cstdlib>

namespace tw {

void WindowSnapper::BeginDrag(const ScreenRect& window, ScreenPoint cursor) {
  grabOffset_ = {cursor.x - window.left, cursor.y - window.top};
  size_ = window.Size();
}

ScreenRect WindowSnapper::DragTo(ScreenPoint cursor, const ScreenRect& desktop,
                                 std::span<const ScreenRect> others) const {
  const ScreenPoint topLeft{cursor.x - grabOffset_.x, cursor.y - grabOffset_.y};
  return Snap(ScreenRect::FromPosition(topLeft, size_), desktop, others);
}

ScreenRect WindowSnapper::Snap(ScreenRect window, const ScreenRect& desktop,
                               std::span<const ScreenRect> others) const {
  window = SnapToDesktop(window, desktop);
  for (const ScreenRect& other : others) window = SnapToWindow(window, other);
  return window;
}

std::vector<ScreenRect> WindowSnapper::PartnersOf(std::size_t self,
                                                  std::span<const Window> windows) {
  std::vector<ScreenRect> partners;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (i == self) continue;
    if (windows[i].isMain || windows[i].visible) partners.push_back(windows[i].rect);
  }
  return partners;
}

bool WindowSnapper::Near(int a, int b) const { return std::abs(a - b) < snap_; }

ScreenRect WindowSnapper::SnapToDesktop(ScreenRect r, const ScreenRect& desktop) const {
  if (Near(r.top, desktop.top)) r = r.WithTop(desktop.top);
  if (Near(r.left, desktop.left)) r = r.WithLeft(desktop.left);
  if (Near(desktop.right, r.right)) r = r.WithRight(desktop.right);
  if (Near(desktop.bottom, r.bottom)) r = r.WithBottom(desktop.bottom);
  return r;
}

// Each test sees the rectangle left by the one before it; the size never changes.
ScreenRect WindowSnapper::SnapToWindow(ScreenRect r, const ScreenRect& o) const {
  if (r.bottom >= o.top && o.bottom >= r.top) {
    if (Near(o.left, r.right)) r = r.WithRight(o.left);
    if (Near(o.left, r.left)) r = r.WithLeft(o.left);
    if (Near(o.right, r.left)) r = r.WithLeft(o.right);
    if (Near(o.right, r.right)) r = r.WithRight(o.right);
  }
  if (!(r.right < o.left) && !(o.right < r.left)) {
    if (Near(o.top, r.bottom)) r = r.WithBottom(o.top);
    if (Near(o.top, r.top)) r = r.WithTop(o.top);
    if (Near(o.bottom, r.top)) r = r.WithTop(o.bottom);
    if (Near(o.bottom, r.bottom)) r = r.WithBottom(o.bottom);
  }
  return r;
}

}  // namespace tw
