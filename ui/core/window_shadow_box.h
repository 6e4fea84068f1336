// The box a shadowed window wraps round its skin's root: a plain box whose
// background is the shadow image and whose padding is the shadow margin. It
// is the window's root and so owned by the window; the window's shadow
// record points at it.
//
// It paints its background only when the painted rectangle reaches into the
// margin: a repaint wholly inside the skin never redraws the shadow. Under a
// root that covers the content opaquely it paints only the margin and the
// root's rounded corners: the rest of the shadow would be painted over.
// Thread 0.
#pragma once

#include <vector>

#include "ui/box/box.h"

namespace ui {

// The parts of `rect` the shadow is painted in when the skin's root covers
// `content` opaquely but for its rounded corners (`round`, the corner
// ellipse's width and height): the margin round the content and a square at
// each corner of it, each within `rect`. The parts do not overlap.
std::vector<Rect> ShadowPaintParts(const Rect& rect, const Rect& content, const Size& round);

class ShadowBox : public Box {
 public:
  ShadowBox();
  void Paint(IRenderContext* context, const Rect& rect) override;
};

}  // namespace ui
