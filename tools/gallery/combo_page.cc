#include "tools/gallery/combo_page.h"

#include <windows.h>

#include <stdio.h>

#include "tools/shots/shots.h"
#include "ui/control/combo.h"
#include "ui/control/combo_wnd.h"
#include "ui/core/window.h"

namespace gallery {

using tools::PumpUntil;

bool ComboPage(const PageKit& kit) {
  ui::Window* window = kit.show(L"combo.xml");
  if (window == nullptr)
    return false;
  auto* closed = dynamic_cast<ui::Combo*>(window->FindControlByName(L"closed"));
  auto* open = dynamic_cast<ui::Combo*>(window->FindControlByName(L"open"));
  if (closed == nullptr || open == nullptr) {
    fwprintf(stderr, L"control gallery: combo.xml lacks its combos\n");
    kit.close(window);
    return false;
  }
  closed->SelectItem(1);
  open->SelectItem(2);
  bool ok = true;
  for (const wchar_t* suffix : {L"en", L"ar"}) {
    // The drop-down measures its elements when it opens: open it after the
    // switch, in the language shown.
    ok = ok && kit.switch_language(suffix, window) && kit.save(window, L"combo", suffix);
    if (!ok)
      break;
    // Another program taking the focus closes the drop-down, as it should:
    // open it again.
    bool shown = false;
    for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
      open->Activate();
      shown = open->GetPopup() != nullptr &&
              PumpUntil(
                  [open] {
                    ui::CComboWnd* popup = open->GetPopup();
                    return popup == nullptr || popup->GetPresentCount() > 0;
                  },
                  10000) &&
              open->GetPopup() != nullptr && kit.save(open->GetPopup(), L"combo-open", suffix);
      if (!shown) {
        PumpUntil([open] { return open->GetPopup() == nullptr; }, 10000);
        PumpUntil([] { return false; }, 50);  // let the other program's window settle
      }
    }
    ok = shown;
    if (!ok)
      fwprintf(stderr, L"control gallery: the combo did not open\n");
    open->Deactivate();
    PumpUntil([open] { return open->GetPopup() == nullptr; }, 10000);
  }
  kit.close(window);
  return ok;
}

}  // namespace gallery
