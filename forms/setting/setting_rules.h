// The settings window's arithmetic, kept out of its controls so that it is
// checked without a window: the speed fields' text rules, the order of the
// language list, which buttons the published update state allows, and which
// page a scroll position shows.
//
// Plain functions; any thread.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "app/published_state.h"

namespace SettingRules {

// Speed limits in KB/s.
constexpr int32_t kMinSpeed = 100;
constexpr int32_t kMaxSpeed = 10240;

// What a speed field shows while the player types: an empty text or one that
// does not start with a digit is left alone; otherwise the number's own
// decimal form ("007" -> "7"), or "10240" above the range (a number too long
// for 32 bits included). Numbers below the range are left as typed, so that
// "5" can still become "500".
std::wstring SpeedTextWhileTyping(const std::wstring& text);

// The value a speed field commits: 100 for an empty text (or one without a
// leading digit), else the number clamped to 100 ... 10240.
int32_t SpeedValueOnCommit(const std::wstring& text);

// The language indices of the list's rows, top to bottom. Index 2 is never
// listed.
const std::vector<int32_t>& LanguageRows();

// The row showing language `index`; row 0 (English) for an index the list
// does not hold.
int32_t LanguageRowOf(int32_t index);

// The game folder may be changed unless the game's files are being prepared,
// compared, downloaded or applied (a game-phase state of type 1 to 6).
bool FindGameEnabled(const PublishedStateInfo& state);

// Repair and both update buttons: only at rest (no state) or in a game-phase
// state of type 7 or above (entering the game, an exception, a pre-download).
bool UpdateActionsEnabled(const PublishedStateInfo& state);

// The last page whose scroll offset is at most `scroll_y`; 0 when none is.
int32_t PageAtScroll(const std::vector<int32_t>& offsets, int32_t scroll_y);

// The scroll offset at which page `index` begins; 0 when the list has fewer
// offsets.
int32_t PageOffset(const std::vector<int32_t>& offsets, int32_t index);

}  // namespace SettingRules
