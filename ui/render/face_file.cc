/*
 * Copies up to 54 raw bytes of the 'head' table into a string as long as GDI reports, zero bytes
 * included.
 */
#include "ui/render/face_file.h"

#include <algorithm>

#include "ui/render/font_table_tag.h"

namespace ui {

std::string FaceFileIdentity(HDC dc) {
  constexpr DWORD kHead = GdiTableTag('h', 'e', 'a', 'd');
  char head[54] = {};
  const DWORD got = dc ? ::GetFontData(dc, kHead, 0, head, sizeof(head)) : GDI_ERROR;
  return got == GDI_ERROR ? std::string()
                          : std::string(head, std::min<size_t>(got, sizeof(head)));
}

}  // namespace ui
