/*
 * Extracts one version text from a version map held in memory or in a file. ReadVersion stores the
 * fallback first and lets VersionFromText overwrite it, which works only because that function
 * leaves its output alone on failure.
 */
#include "app/data/map_version_text.h"

#include <json/json.h>

#include "app/util/file_util.h"
#include "app/util/json_util.h"

namespace VersionMapUtil {

bool VersionFromText(std::string_view text, VersionUtil::VersionForm form, std::string* version) {
  Json::Value root, found;
  if (!JsonUtil::Parse(text, &root, nullptr) || !JsonUtil::FindKey(root, "version", &found))
    return false;
  std::string candidate;
  // The kind is tested before "md5" is looked up, since a lookup by name throws on an array or a
  // number.
  if (found.isString()) {
    candidate = found.asString();
  } else if (found.isObject() && found["md5"].isString()) {
    candidate = found["md5"].asString();
  } else {
    return false;
  }
  if (!VersionUtil::IsVersionText(candidate, form))
    return false;
  *version = candidate;
  return true;
}

void ReadVersion(const std::wstring& path,
                 std::string* version,
                 const std::string& fallback,
                 VersionUtil::VersionForm form) {
  *version = fallback;
  std::string text;
  if (FileUtil::ReadTextFile(path, &text))
    VersionFromText(text, form, version);
}

}  // namespace VersionMapUtil
