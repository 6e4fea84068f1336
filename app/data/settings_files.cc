/*
 * Converts the settings and download-log records to and from JSON text, and reads the game id as
 * plain text. A load reads the file, parses it and passes each member through a typed Take helper,
 * which writes the field only when the type fits. A save builds the whole text first and hands it
 * to FileUtil in one call. The record passed in therefore supplies the defaults for missing keys,
 * and must be initialised before a load.
 */
#include "app/data/settings_files.h"

#include <stdint.h>

#include <json/json.h>

#include "app/data/utf8_convert.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "app/util/launcher_path.h"

namespace SettingsFiles {
namespace {

void TakeInt32(const Json::Value& root, const char* key, int32_t* field) {
  // Looking up a missing key in a const value yields a null value, which fails the type test, so
  // missing and mistyped members behave alike. `root` must be an object, which the parse functions
  // check first.
  const Json::Value& value = root[key];
  if (value.isInt())
    *field = value.asInt();
}

void TakeBool(const Json::Value& root, const char* key, bool* field) {
  const Json::Value& value = root[key];
  if (value.isBool())
    *field = value.asBool();
}

void TakeUInt64(const Json::Value& root, const char* key, uint64_t* field) {
  const Json::Value& value = root[key];
  // A negative number is not a UInt64, so -1 in the file leaves the counter as it was.
  if (value.isUInt64())
    *field = value.asUInt64();
}

void TakeString(const Json::Value& root, const char* key, std::string* field) {
  const Json::Value& value = root[key];
  if (value.isString())
    *field = value.asString();
}

void TakeWideString(const Json::Value& root, const char* key, std::wstring* field) {
  const Json::Value& value = root[key];
  // Converts into a local first, because a failed conversion empties its output and would
  // otherwise wipe the current value.
  std::wstring wide;
  if (value.isString() && TextConvert::Utf8ToWide(value.asString(), &wide))
    field->swap(wide);
}

// Counters beyond the signed range would read back as negative numbers and be
// refused; they keep their unsigned form instead.
Json::Value Counter(uint64_t value) {
  if (value <= static_cast<uint64_t>(INT64_MAX))
    return Json::Value(static_cast<Json::Int64>(value));
  return Json::Value(static_cast<Json::UInt64>(value));
}

bool ParseRoot(const std::string& text, Json::Value* root) {
  return JsonUtil::Parse(text, root, nullptr);
}

}  // namespace

std::wstring PathIn(const std::wstring& folder, const wchar_t* name) {
  return LauncherPath::NormalizePath(folder, true) + name;
}

bool ParseEnvConfig(const std::string& text, EnvConfig* config) {
  Json::Value root;
  if (!ParseRoot(text, &root))
    return false;
  // JsonCpp does not allow looking up a member by name in an array, number or text, so such
  // documents must leave before the first Take call.
  if (!root.isObject())
    return true;  // parsed, but there is nothing to take
  // Only the JSON type decides here. Numbers are stored as read, so a language index outside the
  // table reaches the record and is dealt with where the code is looked up.
  TakeInt32(root, "languageType", &config->languageType);
  TakeWideString(root, "gamePath", &config->gamePath);
  TakeBool(root, "closeToHide", &config->closeToHide);
  TakeBool(root, "autoUpdate", &config->autoUpdate);
  TakeBool(root, "downloadLimit", &config->downloadLimit);
  TakeInt32(root, "downloadSpeed", &config->downloadSpeed);
  TakeBool(root, "predlcLimit", &config->predlcLimit);
  TakeInt32(root, "predlcSpeed", &config->predlcSpeed);
  TakeBool(root, "automaticStart", &config->automaticStart);
  return true;
}

std::string EnvConfigText(const EnvConfig& config) {
  std::string game_path;
  // A path that cannot be converted cannot have come from the folder dialog;
  // it is saved empty rather than as broken text.
  TextConvert::WideToUtf8(config.gamePath, &game_path);
  Json::Value root(Json::objectValue);
  // The key names must match those in ParseEnvConfig, or the setting silently falls back to its
  // default on the next load. `language` is left out because it follows from `languageType`.
  root["languageType"] = config.languageType;
  root["gamePath"] = game_path;
  root["closeToHide"] = config.closeToHide;
  root["autoUpdate"] = config.autoUpdate;
  root["downloadLimit"] = config.downloadLimit;
  root["downloadSpeed"] = config.downloadSpeed;
  root["predlcLimit"] = config.predlcLimit;
  root["predlcSpeed"] = config.predlcSpeed;
  root["automaticStart"] = config.automaticStart;
  return JsonUtil::ToStyledText(root);
}

bool ParseInstallLog(const std::string& text, InstallLog* log) {
  Json::Value root;
  if (!ParseRoot(text, &root))
    return false;
  if (!root.isObject())
    return true;
  TakeBool(root, "firstInstall", &log->firstInstall);
  // The counters accept both the signed and the unsigned form that Counter writes, so the full
  // 64-bit range survives a save and a load.
  TakeUInt64(root, "downloadSize", &log->downloadSize);
  TakeUInt64(root, "downloadSpeed", &log->downloadSpeed);
  TakeUInt64(root, "downloadTime", &log->downloadTime);
  TakeString(root, "downloadVersion", &log->downloadVersion);
  return true;
}

std::string InstallLogText(const InstallLog& log) {
  Json::Value root(Json::objectValue);
  root["firstInstall"] = log.firstInstall;
  root["downloadSize"] = Counter(log.downloadSize);
  root["downloadSpeed"] = Counter(log.downloadSpeed);
  root["downloadTime"] = Counter(log.downloadTime);
  root["downloadVersion"] = log.downloadVersion;
  return JsonUtil::ToStyledText(root);
}

bool LoadEnvConfig(const std::wstring& path, EnvConfig* config) {
  std::string text;
  // Parsing starts only after the read succeeded, and a failed parse returns before any field is
  // written, so neither failure leaves a half-updated record.
  return FileUtil::ReadTextFile(path, &text) && ParseEnvConfig(text, config);
}

bool SaveEnvConfig(const std::wstring& path, const EnvConfig& config) {
  return FileUtil::WriteTextFile(path, EnvConfigText(config));
}

bool LoadInstallLog(const std::wstring& path, InstallLog* log) {
  std::string text;
  return FileUtil::ReadTextFile(path, &text) && ParseInstallLog(text, log);
}

bool SaveInstallLog(const std::wstring& path, const InstallLog& log) {
  return FileUtil::WriteTextFile(path, InstallLogText(log));
}

std::string LoadGid(const std::wstring& save_folder, const std::wstring& game_folder) {
  std::string gid;
  // Being readable is enough: an empty file in the save folder ends the search with an empty id,
  // and the game folder is not tried. The text is not trimmed here, so a line break that was read
  // stays part of the id.
  if (FileUtil::ReadTextFile(PathIn(save_folder, kGidName), &gid))
    return gid;
  if (!game_folder.empty() &&
      FileUtil::ReadTextFile(PathIn(PathIn(game_folder, L"save"), kGidName), &gid)) {
    return gid;
  }
  return std::string();
}

}  // namespace SettingsFiles
