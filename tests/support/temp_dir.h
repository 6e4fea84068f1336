// A uniquely named folder under the system temporary folder, removed with
// everything in it when the object goes. Tests running in parallel under one
// Wine prefix each get their own.
#pragma once

#include <windows.h>

#include <string>

namespace test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Full path, without a trailing separator.
  const std::wstring& path() const { return path_; }
  std::wstring Join(const std::wstring& relative) const { return path_ + L"\\" + relative; }

  bool Exists(const std::wstring& relative) const;
  bool IsDirectory(const std::wstring& relative) const;
  // Writes `bytes` to the relative path, creating its folders.
  void WriteFile(const std::wstring& relative, const std::string& bytes) const;
  // Whole content of the relative path; empty when it cannot be read.
  std::string ReadFile(const std::wstring& relative) const;

 private:
  std::wstring path_;
};

// Removes a tree without following junctions; read-only files are removed too.
void RemoveTree(const std::wstring& path);

}  // namespace test
