// A JSON file read whole and parsed, for tests whose fixtures a build step
// writes as JSON (the shaping and Thai-break fixtures).
#pragma once

#include <string>

#include "json/json.h"

namespace test {

// False, with `error` saying why, when the file cannot be read or is not
// JSON.
bool ReadJsonFile(const std::wstring& path, Json::Value* root, std::string* error);

}  // namespace test
