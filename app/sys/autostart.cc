/*
 * Hands the Run value's name and both candidate keys to RegUtil; an entry that already holds the
 * path counts as success, as only kSetFailed makes Enable false.
 */
#include "app/sys/autostart.h"

#include "app/sys/reg_util.h"
#include "base/module_path.h"

namespace Autostart {

bool Enable(const std::wstring& executable) {
  if (executable.empty())
    return false;
  return RegUtil::SetStringValue(kRunKey, kFallbackRunKey, kValueName, executable) !=
         RegUtil::kSetFailed;
}

bool Disable() {
  return RegUtil::DeleteValue(kRunKey, kFallbackRunKey, kValueName);
}

std::wstring CurrentExecutable() {
  return pbase::GetModuleFilePath(nullptr);
}

}  // namespace Autostart
