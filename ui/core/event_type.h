// The codes every UI notification carries, from a window to a control and
// from a control to the handlers attached to it, and the names skin files use
// for them in `Event` and `BubbledEvent` elements.
//
// The numeric values are fixed, gaps included: handler maps are ordered by
// them and the "all" key is found by comparison. Codes 0 to 3 are internal
// and never reach attached handlers. Plain data; safe on any thread.
#pragma once

#include <stdint.h>

#include <string>

namespace ui {

enum EventType : int32_t {
  kEvInnerDoubleClick = 0,
  kEvInnerMenu = 1,
  kEvInnerSetFocus = 2,
  kEvInnerKillFocus = 3,
  kEvNone = 4,
  kEvAll = 6,
  kEvKeyDown = 8,
  kEvKeyUp = 9,
  kEvChar = 10,
  kEvSysKey = 11,
  kEvMouseMove = 14,
  kEvMouseEnter = 15,
  kEvMouseLeave = 16,
  kEvMouseHover = 17,
  kEvButtonDown = 18,
  kEvButtonUp = 19,
  kEvRButtonDown = 20,
  kEvRButtonUp = 21,
  kEvDoubleClick = 22,
  kEvMenu = 23,
  kEvScrollWheel = 24,
  kEvTouchDown = 27,
  kEvTouchMove = 28,
  kEvTouchUp = 29,
  kEvPointerDown = 32,
  kEvPointerMove = 33,
  kEvPointerUp = 34,
  kEvSetFocus = 36,
  kEvKillFocus = 37,
  kEvWindowSize = 38,
  kEvWindowClose = 39,
  kEvSetCursor = 40,
  kEvClick = 41,
  kEvSelect = 42,
  kEvUnselect = 43,
  kEvTextChange = 44,
  kEvReturn = 45,
  kEvTab = 46,
  kEvImeStart = 48,
  kEvImeEnd = 49,
  kEvScrollChange = 50,
  kEvValueChange = 51,
  kEvPosChanged = 52,
};

// The code of a skin event name: exact, case-sensitive, whole-string match;
// anything unrecognised (including "click", which skins cannot bind) is
// kEvNone, under which no event ever arrives.
EventType EventTypeFromName(const std::wstring& name);

// The mouse events ("mousemove" through "scrollwheel"), which a control whose
// mouse is disabled hands to its parent or list.
inline bool IsMouseEventType(EventType type) {
  return type >= kEvMouseMove && type <= kEvScrollWheel;
}

}  // namespace ui
