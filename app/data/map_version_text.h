// Reading only the version text of a version-map file: the launcher's own
// version at start-up, the installed game's version and the remote map's.
//
// Stateless; safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "app/data/version_text_rules.h"

namespace VersionMapUtil {

// `version` := `fallback`; then, when the file reads and parses, the first
// non-null member "version" (the root's members in name order, descending only
// into objects held in arrays) gives the version: a text as it is, an object
// by its "md5". The result is taken only when it has `form`; a missing file,
// a file that is not JSON, a number or an unsafe text leave the fallback.
// The same reading of a map's text already in memory (a map a server sent):
// true with `version` set when the text holds a version of `form`; false,
// `version` untouched, otherwise.
bool VersionFromText(std::string_view text, VersionUtil::VersionForm form, std::string* version);

void ReadVersion(const std::wstring& path,
                 std::string* version,
                 const std::string& fallback,
                 VersionUtil::VersionForm form);

}  // namespace VersionMapUtil
