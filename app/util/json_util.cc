/*
 * Reads, searches and writes JSON through jsoncpp, turning its exceptions into a false result
 * where text is parsed or saved. Parsing and list reading build their result in locals and hand it
 * over last, so a failure leaves the caller's data as it was. Both list readers share one element
 * converter.
 */
#include "app/util/json_util.h"

#include <exception>
#include <memory>

#include "app/util/file_util.h"

namespace JsonUtil {
namespace {

// Object and array values have no string form; the library throws for them.
bool AppendAsString(const Json::Value& value, std::vector<std::string>* strings) {
  // Null passes this test as well and becomes an empty string, so a null element is kept as "" and
  // does not fail the list.
  if (!value.isConvertibleTo(Json::stringValue))
    return false;
  strings->push_back(value.asString());
  return true;
}

bool AppendArrayStrings(const Json::Value& array, std::vector<std::string>* strings) {
  for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
    if (!AppendAsString(array[i], strings))
      return false;
  }
  return true;
}

}  // namespace

bool Parse(std::string_view text, Json::Value* value, std::string* error) {
  if (text.empty())
    return false;
  // The reader throws when nesting exceeds its limit; outside data must never
  // turn that into a crash.
  try {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string message;
    bool ok = reader->parse(text.data(), text.data() + text.size(), &parsed, &message);
    if (error)
      *error = message;
    // A message counts as a failure even if the reader returned true.
    if (!ok || !message.empty())
      return false;
    value->swap(parsed);
    return true;
  } catch (const std::exception& e) {
    if (error)
      *error = e.what();
    return false;
  }
}

const Json::Value* FindKeyIn(const Json::Value& value, const std::string& name) {
  if (!value.isObject())
    return nullptr;
  // The search is depth first, so a match inside an earlier array beats a direct member that sorts
  // later: for "k", {"a":[{"k":1}],"k":2} gives 1. Arrays directly inside arrays are not entered,
  // because the type check above turns away elements that are not objects.
  for (auto it = value.begin(); it != value.end(); ++it) {
    const Json::Value& member = *it;
    if (it.name() == name && !member.isNull())
      return &member;
    if (member.isArray()) {
      for (Json::ArrayIndex i = 0; i < member.size(); ++i) {
        if (const Json::Value* found = FindKeyIn(member[i], name))
          return found;
      }
    }
  }
  return nullptr;
}

bool FindKey(const Json::Value& value, const std::string& name, Json::Value* found) {
  const Json::Value* match = FindKeyIn(value, name);
  if (!match)
    return false;
  *found = *match;
  return true;
}

bool FindStringList(const Json::Value& value,
                    const std::string& name,
                    std::vector<std::string>* strings) {
  strings->clear();
  Json::Value found;
  if (!FindKey(value, name, &found))
    return false;
  bool ok = found.isArray() ? AppendArrayStrings(found, strings) : AppendAsString(found, strings);
  if (!ok)
    strings->clear();
  // An empty array converts without error but still gives false here; a single empty string gives
  // true, as the list then holds one element.
  return !strings->empty();
}

std::string ToStyledText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "\t";
  return Json::writeString(builder, value);
}

bool WriteStyledFile(const std::string& path, const Json::Value& value) {
  std::string text;
  // Styling finishes before the file is touched, so an exception here leaves the file alone.
  try {
    text = ToStyledText(value);
  } catch (const std::exception&) {
    return false;
  }
  return FileUtil::WriteTextFileA(path, text);
}

bool WriteStringListFile(const std::string& path, const std::vector<std::string>& strings) {
  // Typed as an array from the start so that an empty list is saved as [] and not as null.
  Json::Value array(Json::arrayValue);
  for (const std::string& s : strings)
    array.append(Json::Value(s));
  return WriteStyledFile(path, array);
}

bool ReadStringListFile(const std::string& path, std::vector<std::string>* strings) {
  std::string text;
  Json::Value value;
  if (!FileUtil::ReadTextFileA(path, &text) || !Parse(text, &value, nullptr) || !value.isArray())
    return false;
  std::vector<std::string> read;
  if (!AppendArrayStrings(value, &read))
    return false;
  strings->insert(strings->end(), read.begin(), read.end());
  return true;
}

}  // namespace JsonUtil
