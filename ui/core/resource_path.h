// The two spellings of a skin resource path: the file-system form with "\"
// separators, and the member name the skin archive stores it under; and the
// check that keeps a skin's file names to the resource root.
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

  // Whether a file name taken from a skin may be opened, below the resource
  // root `root` (absolute, or empty for none). Refused: UNC and device
  // forms (two leading separators: "\\host\share", "\\?\", "\\.\"), a
  // path rooted on the current drive ("\x"), a drive-relative one ("C:x"), a
  // colon anywhere else (streams, devices), a reserved device name ("CON",
  // "NUL", "COM1", ...) as any segment, a segment other than "." and ".."
  // that ends in a dot or a blank ("...", "a.", "b "), a drive-absolute path
  // that, its "." and ".." segments resolved, lies outside `root`, and a
  // relative name
  // whose ".." segments, resolved by the text alone, would leave the root.
  // A relative name is taken in `folder`, a folder below the root given
  // relative to it ("main\" lets "../public/a.png" name "public\a.png").
  static bool IsAllowedSkinFile(const std::wstring& name,
                                const std::wstring& root,
                                const std::wstring& folder = std::wstring());
};

}  // namespace ui
