// Whether the launcher's skin can be built from the UI framework's current
// skin archive, checked before any window meets it: a skin archive that comes
// with an update reaches every player, and one that opens but cannot be built
// must cost the player nothing more than the skin the launcher carries.
//
// The check reads every member of the skin's tree (the theme folder and the
// language files) to its end, so its CRC is checked, and every image
// member's header, the current language's file and
// the common configuration, and builds every layout in a dry run for a
// window that has no system window: parsed, its includes expanded, the files
// of its child boxes loaded as a shown window loads them, and every control
// made (tags only the launcher's windows know become plain boxes, so what
// lies inside them is built too), then dropped. Nothing is shown; the skin
// failures it meets are caught, not reported.
//
// Thread 0, with the UI framework started. Plain functions, no state.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/core/skin_limits.h"
#include "ui/core/ui_globals.h"

namespace ui {
class ZipArchive;
}

// While it lives, skin failures (UiGlobals::ReportError) are caught instead of
// shown; the reporter installed before comes back with its end.
class SkinFailureCatcher {
 public:
  SkinFailureCatcher();
  ~SkinFailureCatcher();
  SkinFailureCatcher(const SkinFailureCatcher&) = delete;
  SkinFailureCatcher& operator=(const SkinFailureCatcher&) = delete;

  bool caught() const { return caught_; }

 private:
  ui::UiGlobals::ErrorReporter previous_;
  bool caught_ = false;
};

// What the whole check may spend: the bytes it inflates from the theme and
// language members together, and its time on a monotonic clock (milliseconds;
// GetTickCount64 when none is given). Past either the archive is refused.
struct SkinCheckBounds {
  uint64_t max_inflated_bytes = ui::kMaxSkinCheckBytes;
  uint64_t max_ms = ui::kMaxSkinCheckMs;
  std::function<uint64_t()> clock_ms;
};

// The layouts the launcher's skin is made of: every ".xml" member of
// `reference` (the archive the launcher carries) in the theme folder
// "resources/themes/default/", named relative to it ("main\skin.xml").
std::vector<std::wstring> ThemeLayoutsOf(ui::ZipArchive* reference);

// True when every member of the current archive's theme folder and language
// folder unpacks with its CRC, all of them together within
// `bounds.max_inflated_bytes` and the whole check within `bounds.max_ms`, each
// image member (".png", ".gif", ".bmp", ".jpg", ".jpeg") claims a size within
// the image bounds, the language file of `language`
// ("resources\lang\<language>.ini") can be read within its bound, defines
// texts and none over kMaxLanguageTextSize, the common configuration the
// archive holds is within its bound, parses and gives no text over
// kMaxLanguageTextSize, and each of `layouts` loads and builds, child box
// files included, within every bound; a window's skin (a name ending in
// "skin.xml") must make its control. Otherwise false, with `why` naming the
// first file that failed and how.
bool CheckSkinArchive(const std::vector<std::wstring>& layouts,
                      const std::wstring& language,
                      std::string* why,
                      const SkinCheckBounds& bounds = SkinCheckBounds());
