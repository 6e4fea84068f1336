/*
 * Loads the file as bytes, then lets a JsonCpp reader fill the caller's value or error text.
 */
#include "tests/support/json_file.h"

#include <memory>

#include "tests/support/file_content.h"

namespace test {

bool ReadJsonFile(const std::wstring& path, Json::Value* root, std::string* error) {
  const std::string bytes = ReadFileContent(path);
  // A failed open and an empty file look alike here.
  if (bytes.empty()) {
    *error = "the file is missing or empty";
    return false;
  }
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  return reader->parse(bytes.data(), bytes.data() + bytes.size(), root, error);
}

}  // namespace test
