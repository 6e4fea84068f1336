#include "ui/render/nine_grid.h"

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

// Tiles of `count_x` x `count_y` (a count of 1 with `tile_*` false means the
// full extent in that direction), cut at the centre's right and bottom.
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
  const int64_t columns = in.tile_x ? (static_cast<int64_t>(dc.Width()) + tw - 1) / tw : 1;
  const int64_t rows = in.tile_y ? (static_cast<int64_t>(dc.Height()) + th - 1) / th : 1;
  for (int64_t j = 0; j < rows; ++j) {
    Rect dest_row = dc;
    Rect source_row = sc;
    if (in.tile_y) {
      dest_row.top = static_cast<int32_t>(dc.top + j * th);
      dest_row.bottom = std::min(dc.bottom, dest_row.top + th);
      source_row.bottom = sc.top + dest_row.Height();
    }
    // Rows that lie wholly outside the paint rectangle need no columns.
    if (dest_row.bottom <= in.paint.top || dest_row.top >= in.paint.bottom)
      continue;
    for (int64_t i = 0; i < columns; ++i) {
      Rect dest = dest_row;
      Rect source = source_row;
      if (in.tile_x) {
        dest.left = static_cast<int32_t>(dc.left + i * tw);
        dest.right = std::min(dc.right, dest.left + tw);
        source.right = sc.left + dest.Width();
      }
      AddIfVisible(in.paint, dest, source, out);
    }
  }
}

}  // namespace

std::vector<NineGridPiece> LayoutNineGrid(const NineGridInput& in) {
  std::vector<NineGridPiece> pieces;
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
