/*
 * Converts between resume text and download segments. BuildResumeText writes the digest and one
 * entry per segment; ParseResumeText checks both and hands back just the segments with bytes left.
 * ResumeTextMatches compares the digest alone, so its true does not mean that ParseResumeText
 * would accept the entries.
 */
#include "update/download/resume_file.h"

#include <string.h>

#include <set>

#include <json/json.h>

#include "app/util/json_util.h"

namespace {

// A member that is absent reads as 0; one that is present must be an integer
// that fits 32 bits.
bool ReadInt32Member(const Json::Value& object, const char* name, int32_t* out) {
  const Json::Value* member = object.find(name, name + strlen(name));
  // An explicit null counts as absent too. Two entries without "index" both read as 0, and the
  // second is then refused as a repeat when the file size is known.
  if (!member || member->isNull()) {
    *out = 0;
    return true;
  }
  if (!member->isInt())
    return false;
  *out = member->asInt();
  return true;
}

}  // namespace

ResumeParse ParseResumeText(const std::string& text,
                            const std::string& md5,
                            int32_t file_size,
                            std::vector<DownloadSegment>* segments) {
  segments->clear();
  Json::Value root;
  if (text.size() > kMaxResumeTextBytes || !JsonUtil::Parse(text, &root, nullptr))
    return ResumeParse::kNotJson;
  if (!root.isObject())
    return ResumeParse::kUnusable;
  // Through a const reference, looking up an absent member yields null instead of inserting it,
  // and the type checks below then refuse it.
  const Json::Value& object = root;
  const Json::Value& md5_value = object["md5"];
  const Json::Value& list = object["infoList"];
  if (!md5_value.isString() || md5_value.asString() != md5 || !list.isArray())
    return ResumeParse::kUnusable;
  std::set<int32_t> seen;
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    const Json::Value& item = list[i];
    DownloadSegment segment;
    if (!item.isObject() || !ReadInt32Member(item, "begin", &segment.begin) ||
        !ReadInt32Member(item, "end", &segment.end) ||
        !ReadInt32Member(item, "index", &segment.index)) {
      // Entries before the bad one may already be stored; the caller must not see a partial list.
      segments->clear();
      return ResumeParse::kUnusable;
    }
    // This runs before complete segments are skipped, so their indexes count as seen too. A
    // negative file_size turns off both checks.
    if (file_size >= 0 &&
        (!SegmentFitsFile(segment, file_size) || !seen.insert(segment.index).second)) {
      segments->clear();
      return ResumeParse::kUnusable;
    }
    // A segment ending at byte 99 with everything fetched has begin 100 and is left out.
    if (segment.end >= segment.begin)
      segments->push_back(segment);
  }
  return segments->empty() ? ResumeParse::kComplete : ResumeParse::kUsable;
}

bool ResumeTextMatches(const std::string& text, const std::string& md5) {
  Json::Value root;
  if (text.size() > kMaxResumeTextBytes || !JsonUtil::Parse(text, &root, nullptr) ||
      !root.isObject())
    return false;
  const Json::Value& object = root;
  const Json::Value& md5_value = object["md5"];
  return md5_value.isString() && md5_value.asString() == md5;
}

std::string BuildResumeText(const std::string& md5, const std::vector<DownloadSegment>& segments) {
  Json::Value root(Json::objectValue);
  root["md5"] = md5;
  Json::Value& list = root["infoList"];
  // Made an array up front, so that no segments are written as an empty list and not as null.
  list = Json::Value(Json::arrayValue);
  for (const DownloadSegment& segment : segments) {
    Json::Value item(Json::objectValue);
    item["index"] = segment.index;
    item["begin"] = segment.begin;
    item["end"] = segment.end;
    list.append(item);
  }
  return JsonUtil::ToStyledText(root);
}
