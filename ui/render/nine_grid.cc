#include "ui/render/nine_grid.h"

#include <stdint.h>

#include <algorithm>

namespace ui {
namespace {

void AddIfVisible(const Rect& paint,
                  const Rect& dest,
                  const Rect& source,
                  std::vector<NineGridPiece>* out) {
  if (!paint.Intersects(dest))
    return;
  out->push_back({dest, source});
}

// The first and one-past-last tile index along one direction that can meet
// the paint range [paint_from, paint_to), for tiles of `extent` from `from`.
void VisibleTiles(int64_t from,
                  int64_t length,
                  int64_t extent,
                  int64_t paint_from,
                  int64_t paint_to,
                  int64_t* first,
                  int64_t* last) {
  const int64_t count = (length + extent - 1) / extent;
  *first = std::max<int64_t>(0, (paint_from - from) / extent);
  *last = std::min<int64_t>(count, (paint_to - from + extent - 1) / extent);
}

// Stretched, or tiled where asked: tiles run from the centre's top-left,
// the last ones cut at its right and bottom, with their source cut alike.
// Only tiles that can meet the paint rectangle are visited, so a huge
// destination with a tiny tile costs no more than what is painted.
void AddCentre(const NineGridInput& in,
               const Rect& dc,
               const Rect& sc,
               std::vector<NineGridPiece>* out) {
  const int32_t tw = sc.Width();
  const int32_t th = sc.Height();
  if (!in.tile_x && !in.tile_y) {
    out->push_back({dc, sc});
    return;
  }
  if ((in.tile_x && tw <= 0) || (in.tile_y && th <= 0))
    return;
  int64_t first_row = 0, last_row = 1, first_column = 0, last_column = 1;
  if (in.tile_y) {
    VisibleTiles(dc.top, dc.Height(), th, in.paint.top, in.paint.bottom, &first_row, &last_row);
  }
  if (in.tile_x) {
    VisibleTiles(dc.left, dc.Width(), tw, in.paint.left, in.paint.right, &first_column,
                 &last_column);
  }
  for (int64_t j = first_row; j < last_row; ++j) {
    Rect dest_row = dc;
    Rect source_row = sc;
    if (in.tile_y) {
      dest_row.top = static_cast<int32_t>(dc.top + j * th);
      dest_row.bottom =
          static_cast<int32_t>(std::min<int64_t>(dc.bottom, dest_row.top + int64_t{th}));
      source_row.bottom = sc.top + dest_row.Height();
    }
    for (int64_t i = first_column; i < last_column; ++i) {
      Rect dest = dest_row;
      Rect source = source_row;
      if (in.tile_x) {
        dest.left = static_cast<int32_t>(dc.left + i * tw);
        dest.right = static_cast<int32_t>(std::min<int64_t>(dc.right, dest.left + int64_t{tw}));
        source.right = sc.left + dest.Width();
      }
      AddIfVisible(in.paint, dest, source, out);
    }
  }
}

// Skin files give these numbers; no screen or image is anywhere near 2^29
// pixels, and refusing larger ones keeps every sum below inside 32 bits.
constexpr int32_t kCoordinateLimit = 1 << 29;

bool WithinLimit(const Rect& r) {
  for (int32_t v : {r.left, r.top, r.right, r.bottom}) {
    if (v > kCoordinateLimit || v < -kCoordinateLimit)
      return false;
  }
  return true;
}

}  // namespace

std::vector<NineGridPiece> LayoutNineGrid(const NineGridInput& in) {
  std::vector<NineGridPiece> pieces;
  if (!WithinLimit(in.paint) || !WithinLimit(in.dest) || !WithinLimit(in.source) ||
      !WithinLimit(in.corners) || !WithinLimit(in.scaled_corners)) {
    return pieces;
  }
  const Rect& d = in.dest;
  const Rect& s = in.source;
  const Rect& c = in.corners;
  const Rect& cs = in.scaled_corners;
  if (!in.paint.Intersects(d))
    return pieces;

  const Rect dc(d.left + cs.left, d.top + cs.top, d.right - cs.right, d.bottom - cs.bottom);
  const Rect sc(s.left + c.left, s.top + c.top, s.right - c.right, s.bottom - c.bottom);
  if (in.paint.Intersects(dc))
    AddCentre(in, dc, sc, &pieces);

  // Destination edges between D and D deflated by Cs; source edges between S
  // and S deflated by C.
  const int32_t dl = d.left, dt = d.top, dr = d.right, db = d.bottom;
  const int32_t dil = dc.left, dit = dc.top, dir = dc.right, dib = dc.bottom;
  const int32_t sl = s.left, st = s.top, sr = s.right, sb = s.bottom;
  const int32_t sil = sc.left, sit = sc.top, sir = sc.right, sib = sc.bottom;
  auto add = [&](bool wanted, Rect dest, Rect source) {
    if (wanted)
      AddIfVisible(in.paint, dest, source, &pieces);
  };
  add(c.left > 0 && c.top > 0, Rect(dl, dt, dil, dit), Rect(sl, st, sil, sit));
  add(c.top > 0, Rect(dil, dt, dir, dit), Rect(sil, st, sir, sit));
  add(c.right > 0 && c.top > 0, Rect(dir, dt, dr, dit), Rect(sir, st, sr, sit));
  add(c.left > 0, Rect(dl, dit, dil, dib), Rect(sl, sit, sil, sib));
  add(c.right > 0, Rect(dir, dit, dr, dib), Rect(sir, sit, sr, sib));
  add(c.left > 0 && c.bottom > 0, Rect(dl, dib, dil, db), Rect(sl, sib, sil, sb));
  add(c.bottom > 0, Rect(dil, dib, dir, db), Rect(sil, sib, sir, sb));
  add(c.right > 0 && c.bottom > 0, Rect(dir, dib, dr, db), Rect(sir, sib, sr, sb));
  return pieces;
}

}  // namespace ui
