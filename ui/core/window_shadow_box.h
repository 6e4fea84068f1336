// The box a shadowed window wraps round its skin's root: a plain box whose
// background is the shadow image and whose padding is the shadow margin. It
// is the window's root and so owned by the window; the window's shadow
// record points at it.
//
// It paints its background only when the painted rectangle reaches into the
// margin: a repaint wholly inside the skin never redraws the shadow. Thread 0.
#pragma once

#include "ui/box/box.h"

namespace ui {

class ShadowBox : public Box {
 public:
  ShadowBox();
  void Paint(IRenderContext* context, const Rect& rect) override;
};

}  // namespace ui
