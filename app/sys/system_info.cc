/*
 * Builds the machine descriptions by reading fixed registry keys through RegUtil on each call,
 * with nothing cached.
 */
#include "app/sys/system_info.h"

#include "app/sys/reg_util.h"

namespace SysUtil {
namespace {

constexpr wchar_t kCryptographyKey[] = L"SOFTWARE\\Microsoft\\Cryptography\\";
constexpr wchar_t kProcessorKey[] = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0\\";
constexpr wchar_t kVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";

}  // namespace

std::string GetMachineGuid() {
  return RegUtil::ReadString(kCryptographyKey, "MachineGuid");
}

std::string GetCpuName() {
  return RegUtil::ReadString(kProcessorKey, "ProcessorNameString");
}

// Two readers are needed because major and minor are numbers while the build is a string. With
// nothing readable the text is "0.0.".
std::string GetOsVersion() {
  return RegUtil::ReadDwordText(kVersionKey, "CurrentMajorVersionNumber") + "." +
         RegUtil::ReadDwordText(kVersionKey, "CurrentMinorVersionNumber") + "." +
         RegUtil::ReadString(kVersionKey, "CurrentBuild");
}

}  // namespace SysUtil
