// Messages the UI framework sends to its own windows.
#pragma once

#include <windows.h>

namespace ui {

// Sent to a window once it is bound to its handle, and to the last window of
// the framework's list again whenever another window is destroyed. Its
// receivers must not mind repeats. wParam and lParam are 0.
constexpr UINT kMsgTopWindowChanged = 3025;

}  // namespace ui
