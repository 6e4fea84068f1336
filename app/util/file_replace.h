// Replacing a file's content so that the old content survives any failure.
//
// The new bytes go to a temporary file beside the target, are flushed to disk,
// and the temporary file is then moved over the target in one step. A crash or
// a failed write before the move leaves the old file as it was; a temporary
// file left behind by a crash is simply overwritten by the next save. The
// functions own no state; the caller owns the paths.
#pragma once

#include <string>
#include <string_view>

namespace FileUtil {

// The temporary file used while `path` is being replaced: `path` + ".tvl-tmp".
std::wstring TemporaryPathFor(const std::wstring& path);

// Writes `data` to the temporary file of `path` and flushes it to disk. The
// target itself is not touched. False when the file cannot be created or
// written completely (a partial temporary file is removed).
bool WriteTemporaryFor(const std::wstring& path, std::string_view data);

// Moves the temporary file of `path` over `path`, replacing it, and waits until
// the move is on disk. False when the move fails or `path` is read-only; the
// temporary file is then removed and the target keeps its old content.
bool MoveTemporaryOver(const std::wstring& path);

// Both steps: true only when `path` holds exactly `data` afterwards.
bool ReplaceFileContents(const std::wstring& path, std::string_view data);

}  // namespace FileUtil
