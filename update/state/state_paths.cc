/*
 * Joins request strings for the gate and pre-download queries. The short forms gather their inputs
 * and hand them to the pure forms. White space is stripped last, over the joined text, so a line
 * break inside any input cannot reach the request.
 */
#include "update/state/state_paths.h"

#include "app/launcher_store.h"
#include "app/sys/device_id.h"

namespace {

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string RemoveWhiteSpace(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (!IsWhiteSpace(c))
      result += c;
  }
  return result;
}

std::string MakeGateUrlsPathFrom(const SettingOverrides& overrides,
                                 const std::string& local_game_version,
                                 const std::string& device_id) {
  // A non-empty GateKey replaces the prefix as well as the version: "abc" gives key=abc, while an
  // empty one with version 1.2.0 gives key=WIN10_1.2.0.
  std::string path = overrides.GateKey.empty() ? "get/urls?key=WIN10_" + local_game_version
                                               : "get/urls?key=" + overrides.GateKey;
  path += "&udid=" + device_id;
  if (overrides.QaGate)
    path += "&is_qa=true";
  return RemoveWhiteSpace(path);
}

std::string MakeGateUrlsPath() {
  LauncherStore* store = LauncherStore::GetInstance();
  std::string local_game_version;
  {
    // Held just for the copy; the calls below run without it.
    pbase::AutoLock hold(store->lock);
    local_game_version = store->localGameVersion;
  }
  return MakeGateUrlsPathFrom(store->GetSettingOverrides(), local_game_version,
                              SysUtil::GetDeviceId());
}

std::string MakePreDownloadPathFrom(const std::string& device_id) {
  return RemoveWhiteSpace("pre_download?udid=" + device_id);
}

std::string MakePreDownloadPath() {
  return MakePreDownloadPathFrom(SysUtil::GetDeviceId());
}
