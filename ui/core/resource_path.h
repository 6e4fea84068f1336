// The two spellings of a skin resource path: the file-system form with "\"
// separators, and the member name the skin archive stores it under.
//
// Stateless; safe on any thread.
#pragma once

#include <string>

namespace ui {

class ResourcePath {
 public:
  // "/" becomes "\", then each pair "\\" becomes "\" in one left-to-right pass
  // (so three in a row become two).
  static std::wstring Normalize(const std::wstring& path);

  // The archive member name: "/" separators only, no empty or "." segments,
  // no leading slash; each ".." takes the segment before it away, and a ".."
  // with nothing left before it is dropped.
  static std::wstring ToZipEntryName(const std::wstring& path);
};

}  // namespace ui
