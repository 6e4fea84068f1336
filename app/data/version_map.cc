/*
 * Reads version maps from JSON into a name-to-entry table and writes them back. LoadFromFile hands
 * its text to Parse, and Parse hands the document to ParseList, where the entries are checked. One
 * bad entry refuses the whole map: each of the three clears the output on entry, and it is filled
 * only after the last entry passed. `error` may be null throughout.
 */
#include "app/data/version_map.h"

#include "app/data/file_entry_rules.h"
#include "app/data/relative_path.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"

namespace VersionMapUtil {
namespace {

// Returns false in every case, so a check can report and leave in one statement.
bool Fail(std::string* error, const char* message) {
  if (error)
    *error = message;
  return false;
}

// A JSON number that is a whole value in the signed 32-bit range. Booleans,
// texts and fractions are wrong types, not numbers.
bool ReadInt32(const Json::Value& value, int64_t* number) {
  // A whole number written as 12.0 passes, 12.5 does not. The isInt64 test must come before
  // asInt64, which throws on a value outside its range.
  if (!value.isIntegral() || !value.isInt64())
    return false;
  *number = value.asInt64();
  return *number >= INT32_MIN && *number <= INT32_MAX;
}

// The entry "version": an object whose "md5" is the version text.
bool ReadVersionEntry(const Json::Value& entry,
                      VersionUtil::VersionForm form,
                      VersionFileInfo* info,
                      std::string* error) {
  if (!entry.isObject())
    return Fail(error, "version map: the version entry is not an object");
  const Json::Value& md5 = entry["md5"];
  if (!md5.isString() || !VersionUtil::IsVersionText(md5.asString(), form))
    return Fail(error, "version map: malformed version text");
  int64_t size = 0;
  const Json::Value& size_value = entry["size"];
  // The size is optional for this entry and counts as 0 when missing or null; ReadFileEntry
  // insists on one.
  if (!size_value.isNull() && (!ReadInt32(size_value, &size) || size < 0))
    return Fail(error, "version map: malformed size of the version entry");
  info->md5 = md5.asString();
  info->size = static_cast<int32_t>(size);
  return true;
}

bool ReadFileEntry(const Json::Value& entry, VersionFileInfo* info, std::string* error) {
  if (!entry.isObject())
    return Fail(error, "version map: an entry is not an object");
  const Json::Value& md5 = entry["md5"];
  if (!md5.isString() || !IsMd5Text(md5.asString()))
    return Fail(error, "version map: an entry has a malformed md5");
  int64_t size = 0;
  // ReadInt32 has to run first: it fills `size` for the rule check and guarantees that the cast
  // below loses nothing.
  if (!ReadInt32(entry["size"], &size) || !IsValidFileEntry(md5.asString(), size))
    return Fail(error, "version map: an entry has a malformed size");
  info->md5 = md5.asString();
  info->size = static_cast<int32_t>(size);
  return true;
}

// The root "version" of the written form is not an entry, but a hostile text
// there is still a hostile map.
bool CheckRootVersion(const Json::Value& version,
                      VersionUtil::VersionForm form,
                      std::string* error) {
  if (version.isNull())
    return true;
  if (version.isString()) {
    if (VersionUtil::IsVersionText(version.asString(), form))
      return true;
    return Fail(error, "version map: malformed version text");
  }
  // An object is held to the same rules as a version entry, but its content is dropped. The map
  // takes its version only from among the entries themselves.
  VersionFileInfo ignored;
  return ReadVersionEntry(version, form, &ignored, error);
}

}  // namespace

bool ParseList(const Json::Value& root,
               VersionMap* map,
               std::string* error,
               VersionUtil::VersionForm form) {
  map->clear();
  if (!root.isObject())
    return Fail(error, "version map: the document is not an object");
  // Two layouts are accepted: entries inside "list", or entries directly in the root. In the
  // second, a root "version" is an ordinary entry and is checked in the loop instead of by
  // CheckRootVersion.
  const Json::Value* list = &root;
  const Json::Value& list_member = root["list"];
  if (!list_member.isNull()) {
    if (!list_member.isObject())
      return Fail(error, "version map: \"list\" is not an object");
    if (!CheckRootVersion(root[kVersionKey], form, error))
      return false;
    list = &list_member;
  }
  // Collected in a local so that a failure halfway leaves `map` empty rather than partly filled.
  VersionMap parsed;
  for (auto it = list->begin(); it != list->end(); ++it) {
    const std::string name = it.name();
    // A null "list" marks the form without a list; it is no entry.
    if (list == &root && name == "list" && it->isNull())
      continue;
    VersionFileInfo info;
    // The version entry must be told apart before the file checks, since its "md5" holds a version
    // text and not a hash.
    if (name == kVersionKey) {
      if (!ReadVersionEntry(*it, form, &info, error))
        return false;
    } else {
      if (!RelativePath::IsSafe(name))
        return Fail(error, "version map: an entry has an unsafe path");
      if (!ReadFileEntry(*it, &info, error))
        return false;
    }
    parsed[name] = info;
  }
  map->swap(parsed);
  return true;
}

bool Parse(std::string_view text,
           VersionMap* map,
           std::string* error,
           VersionUtil::VersionForm form) {
  map->clear();
  if (text.empty())
    return Fail(error, "version map: empty text");
  Json::Value root;
  std::string message;
  if (!JsonUtil::Parse(text, &root, &message)) {
    // The parser's own message is preferred; the fixed text only makes sure that a failure never
    // comes with an empty message.
    if (error)
      *error = message.empty() ? "version map: not JSON" : message;
    return false;
  }
  return ParseList(root, map, error, form);
}

bool LoadFromFile(const std::wstring& path,
                  VersionMap* map,
                  std::string* error,
                  VersionUtil::VersionForm form) {
  map->clear();
  std::string text;
  if (!FileUtil::ReadTextFile(path, &text))
    return Fail(error, "version map: the file cannot be read");
  return Parse(text, map, error, form);
}

std::string GetVersion(const VersionMap& map) {
  auto it = map.find(kVersionKey);
  // The version text sits in the `md5` field of its entry. A map parsed from ToText's output has
  // no such entry, because the version is written beside the list, and gives an empty text.
  return it == map.end() ? std::string() : it->second.md5;
}

std::string ToText(const VersionMap& files, const std::string& version) {
  Json::Value root(Json::objectValue);
  Json::Value& list = root["list"] = Json::Value(Json::objectValue);
  for (const auto& entry : files) {
    // Skipped because `version` is written at the root instead. One file gives {"list": {"a.bin":
    // {"md5": ..., "size": 5}}, "version": "1_0_0"}, whatever version the map itself carried.
    if (entry.first == kVersionKey)
      continue;
    Json::Value& item = list[entry.first];
    item["md5"] = entry.second.md5;
    item["size"] = entry.second.size;
  }
  root[kVersionKey] = version;
  return JsonUtil::ToStyledText(root);
}

bool SaveToFile(const std::wstring& path, const VersionMap& files, const std::string& version) {
  return FileUtil::WriteTextFile(path, ToText(files, version));
}

}  // namespace VersionMapUtil
