/*
 * Turns a skin's event name into its code by walking a small fixed table and comparing whole
 * strings.
 */
#include "ui/core/event_type.h"

namespace ui {

EventType EventTypeFromName(const std::wstring& name) {
  // Only these codes have a markup name; "click" is deliberately absent.
  static const struct {
    // Names are distinct, so the order of entries does not affect the result. A code without an
    // entry, such as kEvTextChange, cannot be reached by name.
    const wchar_t* name;
    EventType type;
  } kNames[] = {
      {L"all", kEvAll},
      {L"keydown", kEvKeyDown},
      {L"keyup", kEvKeyUp},
      {L"char", kEvChar},
      {L"syskey", kEvSysKey},
      {L"setfocus", kEvSetFocus},
      {L"killfocus", kEvKillFocus},
      {L"setcursor", kEvSetCursor},
      {L"mousemove", kEvMouseMove},
      {L"mouseenter", kEvMouseEnter},
      {L"mouseleave", kEvMouseLeave},
      {L"mousehover", kEvMouseHover},
      {L"buttondown", kEvButtonDown},
      {L"buttonup", kEvButtonUp},
      {L"rbuttondown", kEvRButtonDown},
      {L"doubleclick", kEvDoubleClick},
      {L"select", kEvSelect},
      {L"unselect", kEvUnselect},
      {L"menu", kEvMenu},
      {L"scrollwheel", kEvScrollWheel},
      {L"scrollchange", kEvScrollChange},
      {L"valuechange", kEvValueChange},
      {L"return", kEvReturn},
      {L"tab", kEvTab},
      {L"windowclose", kEvWindowClose},
  };
  for (const auto& entry : kNames) {
    if (name == entry.name)
      return entry.type;
  }
  // Also the answer for an empty name or different case: "MouseMove" matches nothing, so callers
  // have to expect kEvNone.
  return kEvNone;
}

}  // namespace ui
