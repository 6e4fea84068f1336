/*
 * Finds, loads and locks a resource, then copies its bytes out.
 */
#include "tests/support/module_resource.h"

namespace test {

bool ReadModuleResource(HMODULE module, const wchar_t* type, const wchar_t* name,
                        std::string* bytes) {
  HRSRC found = ::FindResourceW(module, name, type);
  // Each step needs the one before, so a failure ends in null data and leaves `bytes` untouched.
  HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
  const char* data = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
  if (!data)
    return false;
  bytes->assign(data, ::SizeofResource(module, found));
  return true;
}

}  // namespace test
