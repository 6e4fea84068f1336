/*
 * Reads descriptions of the machine and the system from the registry, the system locale, the
 * module's path and the disk, and returns them as UTF-8 text. A failed registry read or disk query
 * shows as an empty string, whereas SystemCountry reports failure through its return value and
 * leaves its output untouched.
 */
#include "app/analytics/system_texts.h"

#include <windows.h>

#include <stdint.h>

#include "app/analytics/analytics_text.h"
#include "app/data/utf8_convert.h"
#include "app/sys/reg_util.h"
#include "app/util/file_util.h"
#include "base/module_path.h"

namespace SystemTexts {
namespace {

constexpr wchar_t kCryptographyKey[] = L"SOFTWARE\\Microsoft\\Cryptography\\";
// Subkey 0 is the first logical processor, whose name stands for the whole machine.
constexpr wchar_t kProcessorKey[] = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0\\";
constexpr wchar_t kVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";

// Read as UTF-16 and sent as UTF-8: a text in the system code page would
// reach the services as bytes that are not UTF-8.
std::string ReadRegistryText(const wchar_t* key, const wchar_t* name) {
  std::wstring value;
  if (!RegUtil::ReadWideString(key, name, &value))
    return std::string();
  return ToUtf8(value);
}

}  // namespace

std::string ToUtf8(const std::wstring& wide) {
  std::string utf8;
  TextConvert::WideToUtf8(wide, &utf8);
  return utf8;
}

std::string MachineGuid() {
  return ReadRegistryText(kCryptographyKey, L"MachineGuid");
}

std::string CpuName() {
  return ReadRegistryText(kProcessorKey, L"ProcessorNameString");
}

std::string OsProductName() {
  return ReadRegistryText(kVersionKey, L"ProductName");
}

bool SystemCountry(std::string* country) {
  wchar_t buffer[260] = {};
  int length = ::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO3166CTRYNAME, buffer, 260);
  // Zero means failure and must be caught here, or length - 1 below would turn into a huge size.
  // For "US" the length is 3, and two characters are kept.
  if (length <= 0)
    return false;
  // The reported length counts the terminator.
  *country = ToUtf8(std::wstring(buffer, static_cast<size_t>(length - 1)));
  return true;
}

std::string LauncherFolder() {
  return ToUtf8(pbase::GetCurrentModuleDirectory());
}

std::string FreeSpaceGibibytes(const std::wstring& path) {
  uint64_t total = 0;
  uint64_t free = 0;
  // The empty string keeps "unknown" apart from a full drive, which gives "0.000". The total is
  // only there because the call fills it.
  if (path.empty() || !FileUtil::GetFreeDiskSpace(path, &total, &free))
    return std::string();
  return AnalyticsText::Gibibytes(free);
}

}  // namespace SystemTexts
