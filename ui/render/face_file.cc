#include "ui/render/face_file.h"

#include <algorithm>

namespace ui {

std::string FaceFileIdentity(HDC dc) {
  // 'head' as GDI names tables: its four bytes in file order.
  constexpr DWORD kHead = 'h' | ('e' << 8) | ('a' << 16) | (static_cast<DWORD>('d') << 24);
  char head[54] = {};
  const DWORD got = dc ? ::GetFontData(dc, kHead, 0, head, sizeof(head)) : GDI_ERROR;
  return got == GDI_ERROR ? std::string()
                          : std::string(head, std::min<size_t>(got, sizeof(head)));
}

}  // namespace ui
