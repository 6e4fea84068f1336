/*
 * Loads and stores the record of applied paths as JSON. Reading is all or nothing: one bad path
 * refuses the whole list, and the caller's record is replaced only after the last path has passed.
 * Writing does not repeat the checks, so a malformed version or path would be written and then
 * refused on the next read.
 */
#include "app/data/apply_list.h"

#include <json/json.h>

#include "app/data/relative_path.h"
#include "app/data/version_text_rules.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"

namespace VersionMapUtil {

bool ReadApplyList(const std::string& path, ApplyList* list) {
  std::string text;
  Json::Value root;
  if (!FileUtil::ReadTextFileA(path, &text) || !JsonUtil::Parse(text, &root, nullptr) ||
      !root.isObject()) {
    return false;
  }
  // The isObject test has to come first, because a lookup by name throws on an array or a scalar.
  const Json::Value& version = root["version"];
  const Json::Value& files = root["fileList"];
  if (!version.isString() ||
      !VersionUtil::IsVersionText(version.asString(), VersionUtil::VersionForm::kGame) ||
      !files.isArray()) {
    return false;
  }
  ApplyList read;
  read.version = version.asString();
  for (Json::ArrayIndex i = 0; i < files.size(); ++i) {
    if (!files[i].isString() || !RelativePath::IsSafe(files[i].asString()))
      return false;
    read.fileList.push_back(files[i].asString());
  }
  *list = std::move(read);
  return true;
}

bool WriteApplyList(const std::string& path, const ApplyList& list) {
  // An earlier file stays as it was here.
  if (list.version.empty() || list.fileList.empty())
    return true;
  Json::Value root(Json::objectValue);
  root["version"] = list.version;
  Json::Value& files = root["fileList"] = Json::Value(Json::arrayValue);
  for (const std::string& file : list.fileList)
    files.append(file);
  return JsonUtil::WriteStyledFile(path, root);
}

}  // namespace VersionMapUtil
