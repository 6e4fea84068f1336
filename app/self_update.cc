#include "app/self_update.h"

namespace SysUtil {

void RelaunchForSelfUpdate(const std::wstring& /*restart*/, bool /*new_executable_pending*/) {}

void StartProcess(const std::wstring& /*program*/,
                  const std::wstring& /*arguments*/,
                  const std::wstring& /*working_directory*/) {}

void SelfDelete() {}

}  // namespace SysUtil

namespace UpdateUtil {

void ApplyCefUpdateList() {}

void ApplyFontUpdateList() {}

}  // namespace UpdateUtil
