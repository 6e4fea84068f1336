// The machine's and the system's descriptions as analytics sends them, all
// in UTF-8: the machine GUID, the processor name, the Windows product name,
// the system default locale's country, the launcher's folder and the free
// space of a drive.
//
// Thin wrappers over the registry, locale and file-system calls; stateless
// and safe on any thread. A value that cannot be read gives "" (the country
// reports its failure instead, because its member is then left out).
#pragma once

#include <string>

namespace SystemTexts {

// "MachineGuid" of "SOFTWARE\Microsoft\Cryptography\" (64-bit view).
std::string MachineGuid();

// "ProcessorNameString" of the first processor's description key.
std::string CpuName();

// "ProductName" of "SOFTWARE\Microsoft\Windows NT\CurrentVersion\"
// (64-bit view), for example "Windows 10 Pro".
std::string OsProductName();

// The two-letter ISO 3166 country code of the system default locale. False
// when the system cannot tell it.
bool SystemCountry(std::string* country);

// The folder of the running module, with its trailing separator.
std::string LauncherFolder();

// The bytes free to the caller on the drive of `path` in GiB ("%.3f"), or ""
// when the drive cannot be measured.
std::string FreeSpaceGibibytes(const std::wstring& path);

// `wide` in UTF-8; "" when it holds an unpaired surrogate.
std::string ToUtf8(const std::wstring& wide);

}  // namespace SystemTexts
