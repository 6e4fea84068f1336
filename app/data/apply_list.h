// The apply list ("update\apply_list.txt"): the paths a game update has
// already put in place for one version, so an interrupted apply resumes where
// it stopped instead of starting over.
//
// A plain record and two stateless functions; the apply state owns the record.
// The file is rewritten after every slice of work through a temporary file, so
// an interruption leaves either the old or the new list, never half of one.
#pragma once

#include <string>
#include <vector>

struct ApplyList {
  std::string version;                // the game version the paths belong to
  std::vector<std::string> fileList;  // relative paths already applied, in order
};

namespace VersionMapUtil {

// Reads {"version": text, "fileList": [texts]}. False, with `list` unchanged,
// when the file cannot be read or parsed, "version" is not a game version
// text, "fileList" is not an array of texts, or any path is unsafe.
bool ReadApplyList(const std::string& path, ApplyList* list);

// Writes the record with tab indentation. With an empty version or an empty
// file list there is nothing to record: nothing is written and the result is
// true. Otherwise true only when the file holds the new list.
bool WriteApplyList(const std::string& path, const ApplyList& list);

}  // namespace VersionMapUtil
