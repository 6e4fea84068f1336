#include "tests/support/tooltip_window.h"

#include <string>

namespace test {

HWND ShownTooltipOf(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search = {owner, nullptr};
  ::EnumWindows(
      [](HWND w, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[32] = {};
        ::GetClassNameW(w, name, 32);
        if (std::wstring(name) == L"tooltips_class32" && ::GetWindow(w, GW_OWNER) == s->owner &&
            ::IsWindowVisible(w)) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace test
