#include "app/data/map_version_text.h"

#include <json/json.h>

#include "app/util/file_util.h"
#include "app/util/json_util.h"

namespace VersionMapUtil {

void ReadVersion(const std::wstring& path,
                 std::string* version,
                 const std::string& fallback,
                 VersionUtil::VersionForm form) {
  *version = fallback;
  std::string text;
  Json::Value root, found;
  if (!FileUtil::ReadTextFile(path, &text) || !JsonUtil::Parse(text, &root, nullptr) ||
      !JsonUtil::FindKey(root, "version", &found)) {
    return;
  }
  std::string candidate;
  if (found.isString()) {
    candidate = found.asString();
  } else if (found.isObject() && found["md5"].isString()) {
    candidate = found["md5"].asString();
  } else {
    return;
  }
  if (VersionUtil::IsVersionText(candidate, form))
    *version = candidate;
}

}  // namespace VersionMapUtil
