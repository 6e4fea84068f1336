// The record of one event on its way to a control and to the handlers
// attached to it: what happened (type), to whom (sender), when, where the
// pointer was and the raw message parameters.
//
// The window builds one for native input; controls build their own for the
// events they raise (click, position changed, ...). A plain value on the
// stack of whoever dispatches it; handlers get a pointer valid for the call
// only. Thread 0.
#pragma once

#include <windows.h>

#include <stdint.h>

#include "ui/core/event_type.h"
#include "ui/render/geometry.h"

namespace ui {

class Control;

struct EventArgs {
  EventType type = kEvNone;
  // The control the event is about; an event passed up to a parent keeps it.
  Control* sender = nullptr;
  // GetTickCount when the record was built.
  uint32_t timestamp = 0;
  // Window client coordinates.
  Point mouse_point;
  // Character or virtual key for key events, else 0.
  wchar_t key = 0;
  // The message parameters; for kEvScrollWheel wparam is the signed delta.
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  // Pen pressure of pointer events, else 0.
  float pressure = 0.0f;
};

}  // namespace ui
