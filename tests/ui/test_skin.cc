/*
 * Fills an existing root folder with a test skin by making its subfolders, then copying XML files
 * and images into them.
 */
#include "tests/ui/test_skin.h"

#include <windows.h>

namespace test {

namespace {

bool Copy(const std::wstring& from, const std::wstring& to) {
  // FALSE lets the copy replace an existing file.
  return ::CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

}  // namespace

bool InstallTestSkin(const std::wstring& skin_source,
                     const std::wstring& image_source,
                     const std::wstring& root) {
  // Results go unchecked: an existing folder is fine, and a missing one fails the copies into it.
  for (const wchar_t* folder : {L"\\test", L"\\images", L"\\public"})
    ::CreateDirectoryW((root + folder).c_str(), nullptr);
  bool ok = Copy(skin_source + L"\\global.xml", root + L"\\global.xml") &&
            Copy(skin_source + L"\\test\\skin.xml", root + L"\\test\\skin.xml") &&
            Copy(image_source + L"\\shadow.png", root + L"\\public\\bk_shadow.png");
  for (const wchar_t* image : {L"alpha.png", L"background.png", L"nine_grid.png", L"pattern.png",
                               L"two_frames.gif", L"opaque.png"}) {
    // After one failure the remaining copies are skipped; earlier ones stay.
    ok = ok && Copy(image_source + L"\\" + image, root + L"\\images\\" + image);
  }
  return ok;
}

}  // namespace test
