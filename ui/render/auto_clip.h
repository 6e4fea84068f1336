// A clip on a render context for the length of a scope: a rectangle, or a
// rectangle with rounded corners (the corner ellipse's width and height),
// applied only when enabled and removed when the object ends. Clips nest
// like brackets, so objects made one after another come off in the reverse
// order. The context is not owned and must outlive the object. Thread 0
// only.
#pragma once

#include <stdint.h>

#include "ui/render/geometry.h"
#include "ui/render/render_context.h"

namespace ui {

class AutoClip {
 public:
  AutoClip(IRenderContext* context, const Rect& rect, bool enabled = true)
      : context_(context), applied_(enabled && context != nullptr) {
    if (applied_)
      context_->SetClip(rect);
  }
  AutoClip(IRenderContext* context,
           const Rect& rect,
           int32_t round_width,
           int32_t round_height,
           bool enabled = true)
      : context_(context), applied_(enabled && context != nullptr) {
    if (applied_)
      context_->SetRoundClip(rect, round_width, round_height);
  }
  ~AutoClip() {
    if (applied_)
      context_->ClearClip();
  }
  AutoClip(const AutoClip&) = delete;
  AutoClip& operator=(const AutoClip&) = delete;

 private:
  IRenderContext* context_;
  bool applied_;
};

}  // namespace ui
