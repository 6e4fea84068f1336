// The version map: the description of a file set (launcher, game, pre-download,
// patch list) as a version text and, per relative path, an MD5 digest and a
// size. This is its type and its JSON form, read and written.
//
// VersionMap and VersionFileInfo are the store's plain value types
// (app/version_map.h); whoever holds a map owns it. The functions are
// stateless and safe on any thread.
//
// Maps arrive from the CDN and from files the CDN's data was saved to, so a
// map is accepted only as a whole: one unsafe path, malformed digest, size out
// of range, wrong JSON type or malformed version text fails the read, and the
// output map is left empty. Nothing here throws.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <string_view>

#include <json/json.h>

#include "app/data/version_text_rules.h"
#include "app/version_map.h"

namespace VersionMapUtil {

// The entry that carries the version text.
constexpr char kVersionKey[] = "version";

// Reads a map document. Accepted forms: {"version": V, "list": {path: {"md5",
// "size"}}}, where "list" alone gives the entries (the root "version" is only
// checked, not taken); and, without "list" (or with "list" null), the root
// object itself as the list, with "version" an entry whose "md5" is the
// version text. The version text must have `form`. False, with `map` empty
// and `error` (optional) saying why, on any failure.
bool Parse(std::string_view text,
           VersionMap* map,
           std::string* error,
           VersionUtil::VersionForm form = VersionUtil::VersionForm::kGame);

// The same for an already parsed document.
bool ParseList(const Json::Value& root,
               VersionMap* map,
               std::string* error,
               VersionUtil::VersionForm form = VersionUtil::VersionForm::kGame);

// Clears `map`, reads the file and parses it. False when the file cannot be
// read or does not parse.
bool LoadFromFile(const std::wstring& path,
                  VersionMap* map,
                  std::string* error,
                  VersionUtil::VersionForm form = VersionUtil::VersionForm::kGame);

// The md5 of the entry "version", or an empty text.
std::string GetVersion(const VersionMap& map);

// The written form: {"list": {...}, "version": version}, members in ascending
// name order, indented with tabs. An entry named "version" in `files` is not
// written into "list".
std::string ToText(const VersionMap& files, const std::string& version);

// Saves ToText through a temporary file. True only when the file holds the
// new text; otherwise the old file is unchanged.
bool SaveToFile(const std::wstring& path, const VersionMap& files, const std::string& version);

}  // namespace VersionMapUtil
