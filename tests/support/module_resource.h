// The bytes of a resource built into an executable: the running one, or one
// loaded as data to look at what it carries (LoadLibraryExW with
// LOAD_LIBRARY_AS_DATAFILE).
#pragma once

#include <windows.h>

#include <string>

namespace test {

// The bytes of resource `name` of `type` in `module` (null: this executable's
// own); false when it has none.
bool ReadModuleResource(HMODULE module, const wchar_t* type, const wchar_t* name,
                        std::string* bytes);

}  // namespace test
