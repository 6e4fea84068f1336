// Conversion of narrow paths in the system code page to wide paths.
//
// The download manager, the patch applier and the update lists keep narrow
// paths; the file code turns them into wide paths before it calls the system,
// so both forms share one implementation. Stateless; safe on any thread.
#pragma once

#include <string>

namespace FileUtil {

// Converts a narrow path in the system code page. False when the text cannot be
// converted (`wide` is then empty). An empty path converts to an empty path.
bool AnsiToWide(const std::string& narrow, std::wstring* wide);

}  // namespace FileUtil
