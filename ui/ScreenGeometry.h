// Screen rectangles in pixels. right and bottom are the first column and row outside the
// rectangle, so width = right - left.
#pragma once

namespace tw {

struct ScreenPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct ScreenSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static constexpr ScreenRect FromPosition(ScreenPoint topLeft, ScreenSize size) {
    return {topLeft.x, topLeft.y, topLeft.x + size.width, topLeft.y + size.height};
  }

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr ScreenSize Size() const { return {Width(), Height()}; }

  // Same size, new position.
  constexpr ScreenRect WithLeft(int x) const { return {x, top, x + Width(), bottom}; }
  constexpr ScreenRect WithRight(int x) const { return {x - Width(), top, x, bottom}; }
  constexpr ScreenRect WithTop(int y) const { return {left, y, right, y + Height()}; }
  constexpr ScreenRect WithBottom(int y) const { return {left, y - Height(), right, y}; }

  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

}  // namespace tw
