/*
 * Points two service addresses at a base URL taken from the environment, if one is set.
 */
#include "app/service_test_hook.h"

#include <windows.h>

#include <string>

#include "app/launcher_store.h"
#include "update/download/download_manager.h"

void InstallServiceTestHook() {
  char value[256] = {};
  const DWORD length = ::GetEnvironmentVariableA("TVL_TEST_SERVICE_BASE", value, sizeof(value));
  // Zero means unset or empty; a value too long returns its needed size instead.
  if (length == 0 || length >= sizeof(value))
    return;
  const std::string base(value, length);
  if (base.compare(0, 7, "http://") != 0)
    return;
  DownloadManager::StandInAttributionUrl(base + "/v1/adjust");
  LauncherStore::GetInstance()->SetAddressEchoUrlForTesting(base + "/ip");
}
