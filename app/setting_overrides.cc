/*
 * Turns the text of two optional JSON files into launcher settings. Small readers, one per kind of
 * value, fill a working copy, which replaces the caller's settings only once every key has been
 * accepted. The store's methods read and parse the files without holding `lock` and take it just
 * to copy values in or out, so a reader sees either the old settings or the new ones, not a
 * mixture.
 */
#include "app/setting_overrides.h"

#include <json/json.h>

#include <cstring>

#include "app/launcher_store.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "app/util/launcher_path.h"

namespace {

constexpr wchar_t kSettingFileName[] = L"setting.json";
constexpr wchar_t kExtraConfigFileName[] = L"extra_config.txt";

// The value of `key`, or null when the member is absent or null.
const Json::Value* Member(const Json::Value& root, const char* key) {
  // This lookup needs an object, which both parsers make sure of before they call here.
  const Json::Value* found = root.find(key, key + strlen(key));
  return found && !found->isNull() ? found : nullptr;
}

// Scalars only: the library would throw for an object or array.
bool TakeText(const Json::Value& root, const char* key, std::string* out) {
  const Json::Value* value = Member(root, key);
  // An absent key counts as success, so that the && chain in ParseSettingOverrides goes on to the
  // next key.
  if (!value)
    return true;
  if (value->isArray() || value->isObject())
    return false;
  *out = value->asString();
  return true;
}

bool TakeTextList(const Json::Value& root, const char* key, std::vector<std::string>* out) {
  const Json::Value* value = Member(root, key);
  if (!value)
    return true;
  // Collected apart, so a nested array or object halfway through leaves `out` as it was. An empty
  // array is accepted and empties the list.
  std::vector<std::string> list;
  if (value->isArray()) {
    for (Json::ArrayIndex i = 0; i < value->size(); ++i) {
      const Json::Value& element = (*value)[i];
      if (element.isArray() || element.isObject())
        return false;
      list.push_back(element.asString());
    }
  } else if (value->isObject()) {
    return false;
  } else {
    list.push_back(value->asString());
  }
  *out = list;
  return true;
}

bool TakeFlag(const Json::Value& root, const char* key, bool* out) {
  const Json::Value* value = Member(root, key);
  if (!value)
    return true;
  if (!value->isBool() && !value->isNumeric())
    return false;
  *out = value->asBool();
  return true;
}

bool TakeMinutes(const Json::Value& root, const char* key, int32_t* out) {
  const Json::Value* value = Member(root, key);
  if (!value)
    return true;
  // asInt throws for a number outside 32 bits, hence the test first: 3000000000 is refused, 15.9
  // gives 15 and true gives 1.
  if (!value->isBool() && !(value->isNumeric() && value->isConvertibleTo(Json::intValue)))
    return false;
  *out = value->asInt();
  return true;
}

std::wstring SaveFilePath(const wchar_t* name) {
  return LauncherPath::NormalizePath(LauncherPath::SaveDir(), true) + name;
}

}  // namespace

bool ParseSettingOverrides(const std::string& text, SettingOverrides* overrides) {
  Json::Value root;
  if (!JsonUtil::Parse(text, &root, nullptr) || !root.isObject())
    return false;
  SettingOverrides read = *overrides;
  // The chain stops at the first refused key; what earlier keys put into `read` is then dropped
  // with it.
  bool ok =
      TakeText(root, "GateKey", &read.GateKey) && TakeTextList(root, "GateURLs", &read.GateURLs) &&
      TakeFlag(root, "QaGate", &read.QaGate) && TakeTextList(root, "DlcURLs", &read.DlcURLs) &&
      TakeText(root, "ActivityURL", &read.ActivityURL) &&
      TakeMinutes(root, "RefreshInterval", &read.RefreshInterval) &&
      TakeMinutes(root, "UpdateInterval", &read.UpdateInterval) &&
      TakeText(root, "TrackURL", &read.TrackURL) &&
      TakeFlag(root, "DisableAutoEnterGame", &read.DisableAutoEnterGame);
  if (!ok)
    return false;
  *overrides = read;
  return true;
}

int32_t UsableIntervalMinutes(int32_t minutes) {
  return minutes >= 1 && minutes <= 99 ? minutes : 0;
}

bool ParseExtraConfig(const std::string& text, std::string* package_type) {
  Json::Value root;
  if (!JsonUtil::Parse(text, &root, nullptr))
    return false;
  // A root of another kind, such as an array, still returns true and leaves `package_type` alone,
  // as does a member that is not a string.
  if (root.isObject()) {
    const Json::Value* value = Member(root, "install_package_type");
    if (value && value->isString())
      *package_type = value->asString();
  }
  return true;
}

void LauncherStore::LoadSettingOverrides() {
  std::string text;
  if (!FileUtil::ReadTextFile(SaveFilePath(kSettingFileName), &text))
    return;
  // The getter takes and releases `lock` itself, before the assignment below takes it again.
  SettingOverrides read = GetSettingOverrides();
  if (!ParseSettingOverrides(text, &read))
    return;
  pbase::AutoLock hold(lock);
  settingOverrides = read;
}

bool LauncherStore::LoadExtraConfig() {
  std::string text;
  if (!FileUtil::ReadTextFile(SaveFilePath(kExtraConfigFileName), &text))
    return false;
  std::string package_type = GetInstallPackageType();
  // On false, LoadStartupDataWith clears the stored package type.
  if (!ParseExtraConfig(text, &package_type))
    return false;
  pbase::AutoLock hold(lock);
  installPackageType = package_type;
  return true;
}

SettingOverrides LauncherStore::GetSettingOverrides() const {
  pbase::AutoLock hold(lock);
  return settingOverrides;
}

std::string LauncherStore::GetInstallPackageType() const {
  pbase::AutoLock hold(lock);
  return installPackageType;
}
