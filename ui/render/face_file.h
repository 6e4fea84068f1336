// Which font file the font selected into a DC comes from, as bytes to key a
// cache by. A face name alone does not tell: a font update, a privately
// loaded face or a skin's font may bring another file under a name already
// used, and what was kept for the first file (its tables, its glyphs' ink,
// lines shaped in it) is wrong for the second. Plain function over a DC
// the caller owns; any thread.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// The selected face file's own header ('head': its revision, checksum and
// dates), which differs between two files; empty without a font or when
// GDI gives no tables (a bitmap or vector face).
std::string FaceFileIdentity(HDC dc);

}  // namespace ui
