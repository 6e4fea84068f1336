// How the launcher parses, searches and writes JSON: its save files, version
// maps, update lists and every service reply.
//
// Free functions without state, safe on any thread. None of them throws, also
// not on hostile input (deep nesting, wrong types): failures are results.
// Files are written through FileUtil, so a failed save keeps the old file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <json/json.h>

namespace JsonUtil {

// Parses UTF-8 JSON text with the library's default reader settings. True when
// the text is not empty and parses without an error; only then is `value`
// replaced. `error` (optional) receives the parser's message.
bool Parse(std::string_view text, Json::Value* value, std::string* error);

// Looks for a member named `name`: among the members of `value` (an object) in
// name order, descending only into members that are arrays (each element
// searched the same way). Members whose value is null are passed over. Copies
// the first match to `found`.
bool FindKey(const Json::Value& value, const std::string& name, Json::Value* found);
// The same match in place, without the copy (null when none): for sections
// of tens of thousands of entries. It lives as long as `value` is unchanged.
const Json::Value* FindKeyIn(const Json::Value& value, const std::string& name);

// Finds `name` as FindKey does and turns it into a list of strings: each
// element of an array, or the single value. Numbers and booleans become their
// text. False (`strings` empty) when nothing is found or an element is an
// object or array.
bool FindStringList(const Json::Value& value,
                    const std::string& name,
                    std::vector<std::string>* strings);

// The text a value is saved as: members in ascending name order, one member
// or element per line, indented with tabs.
std::string ToStyledText(const Json::Value& value);

// Saves `value` as styled text. True only when the file holds the new text.
bool WriteStyledFile(const std::string& path, const Json::Value& value);

// Saves `strings` as a JSON array of strings, in order. True only when the
// file holds the new list.
bool WriteStringListFile(const std::string& path, const std::vector<std::string>& strings);

// Appends the strings of a file holding a JSON array. False, with `strings`
// unchanged, when the file cannot be read, does not parse, is not an array or
// holds an object or array as an element.
bool ReadStringListFile(const std::string& path, std::vector<std::string>* strings);

}  // namespace JsonUtil
