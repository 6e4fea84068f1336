// Integer rectangles and points of the drawing layer: pixels, with the
// rectangle's right and bottom edges exclusive (as Win32 RECT). Plain values.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <algorithm>

namespace ui {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

// A width and height in pixels; a control size may also hold -1 (stretch) or
// -2 (auto).
struct Size {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size& o) const { return !(*this == o); }
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  Rect() = default;
  Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
  explicit Rect(const RECT& r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  RECT ToRECT() const { return RECT{left, top, right, bottom}; }

  // The common part; empty (all zero) when the two do not overlap.
  Rect Intersect(const Rect& other) const {
    Rect r(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
           std::min(bottom, other.bottom));
    return r.IsEmpty() ? Rect() : r;
  }
  bool Intersects(const Rect& other) const { return !Intersect(other).IsEmpty(); }
  // The smallest rectangle holding both; an empty one adds nothing.
  Rect Span(const Rect& other) const {
    if (other.IsEmpty())
      return *this;
    if (IsEmpty())
      return other;
    return Rect(std::min(left, other.left), std::min(top, other.top),
                std::max(right, other.right), std::max(bottom, other.bottom));
  }
  bool Contains(const Point& p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  void Offset(int32_t dx, int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }

  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

// Where a box of `size` placed at `at` goes so that it stays inside `area`:
// moved left and up by what it overhangs, never past the area's left and top
// edges (a box larger than the area keeps the area's top left corner).
inline Point PlaceInside(Point at, Size size, const Rect& area) {
  Point inside = at;
  if (inside.x + size.width > area.right)
    inside.x = area.right - size.width;
  if (inside.y + size.height > area.bottom)
    inside.y = area.bottom - size.height;
  inside.x = std::max(inside.x, area.left);
  inside.y = std::max(inside.y, area.top);
  return inside;
}

}  // namespace ui
