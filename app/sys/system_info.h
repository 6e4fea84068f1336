// Descriptions of the machine for analytics: its GUID, processor name and
// Windows version, read from the registry.
//
// Stateless; safe on any thread.
#pragma once

#include <string>

namespace SysUtil {

// The machine GUID, or empty when it cannot be read.
std::string GetMachineGuid();

// The processor name, or empty when it cannot be read.
std::string GetCpuName();

// Major, minor and build joined by "." (for example 10.0.19045); a missing
// number reads as 0, a missing build as empty.
std::string GetOsVersion();

}  // namespace SysUtil
