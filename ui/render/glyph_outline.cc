/*
 * Turns GDI's glyph outlines into GDI+ paths and keeps their bounds in process-wide tables. A
 * GlyphReaches picks its table when made; Reach, Span and OutgrowsFace go through Find, which
 * traces an outline the first time an id is asked for and answers from the table afterwards.
 * Nothing locks the tables, so calls must stay on one thread.
 */
#include "ui/render/glyph_outline.h"

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "ui/render/face_file.h"
#include "ui/render/gdiplus_holder.h"

namespace ui {

namespace G = Gdiplus::DllExports;

namespace {

// The fraction is unsigned and always adds: -0.25 arrives as value -1 and fract 49152, which is -1
// + 0.75.
float FixedValue(const FIXED& f) {
  return static_cast<float>(f.value) + static_cast<float>(f.fract) / 65536.0f;
}

}  // namespace

// GDI hands the outline as closed polygons of lines and cubic Bézier pieces
// in 16.16 fixed point, y upwards.
void AddGlyphOutline(HDC dc, uint16_t id, float x, float baseline, Gdiplus::GpPath* path) {
  // FIXED holds its fraction first, so {0, 1} is 1.0.
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS metrics = {};
  const UINT format = GGO_BEZIER | GGO_GLYPH_INDEX | GGO_UNHINTED;
  const DWORD size = ::GetGlyphOutlineW(dc, id, format, &metrics, 0, nullptr, &identity);
  if (size == GDI_ERROR || size == 0)
    return;
  std::vector<BYTE> buffer(size);
  if (::GetGlyphOutlineW(dc, id, format, &metrics, size, buffer.data(), &identity) == GDI_ERROR)
    return;
  auto at = [x, baseline](const POINTFX& p) {
    return Gdiplus::PointF(x + FixedValue(p.x), baseline - FixedValue(p.y));
  };
  size_t offset = 0;
  while (offset + sizeof(TTPOLYGONHEADER) <= buffer.size()) {
    const auto* header = reinterpret_cast<const TTPOLYGONHEADER*>(buffer.data() + offset);
    // A length below the header's own size, such as 0, would keep the loop from moving on.
    if (header->cb < sizeof(TTPOLYGONHEADER) || offset + header->cb > buffer.size())
      return;  // a malformed answer: what came before stands
    G::GdipStartPathFigure(path);
    Gdiplus::PointF current = at(header->pfxStart);
    size_t curve_offset = offset + sizeof(TTPOLYGONHEADER);
    const size_t end = offset + header->cb;
    // TTPOLYCURVE already contains one point, so only the part before it must fit here. The full
    // record is checked once its count is known: three points take 12 + 2 * 8 = 28 bytes.
    while (curve_offset + sizeof(TTPOLYCURVE) - sizeof(POINTFX) <= end) {
      const auto* curve = reinterpret_cast<const TTPOLYCURVE*>(buffer.data() + curve_offset);
      const size_t bytes = sizeof(TTPOLYCURVE) + (curve->cpfx - 1) * sizeof(POINTFX);
      if (curve->cpfx == 0 || curve_offset + bytes > end)
        break;
      // A record leaves out its starting point, which is the last point of the piece before.
      std::vector<Gdiplus::PointF> points{current};
      for (WORD k = 0; k < curve->cpfx; ++k)
        points.push_back(at(curve->apfx[k]));
      // Cubic pieces share their end points, so n of them need 3n + 1 points: 4, 7, 10. Other
      // counts are joined by straight lines.
      if (curve->wType == TT_PRIM_CSPLINE && points.size() % 3 == 1) {
        G::GdipAddPathBeziers(path, points.data(), static_cast<INT>(points.size()));
      } else {
        G::GdipAddPathLine2(path, points.data(), static_cast<INT>(points.size()));
      }
      current = points.back();
      curve_offset += bytes;
    }
    G::GdipClosePathFigure(path);
    offset = end;
  }
}

namespace {

// Every face file and size's table of glyph reaches, for the process: a
// second file under a face name has glyphs of its own under the same ids.
using FaceKey = std::tuple<std::wstring, LONG, LONG, BYTE, std::string>;
using ReachTable = std::unordered_map<uint16_t, GlyphReaches::Known>;
std::map<FaceKey, std::shared_ptr<ReachTable>>& Tables() {
  static std::map<FaceKey, std::shared_ptr<ReachTable>> tables;
  return tables;
}

}  // namespace

// On failure known_ stays null and the metrics are zeroed, so every later question answers false.
GlyphReaches::GlyphReaches(HDC dc) : dc_(dc) {
  wchar_t name[LF_FACESIZE] = {};
  if (!dc || !::GetTextMetricsW(dc, &metrics_) || ::GetTextFaceW(dc, LF_FACESIZE, name) == 0) {
    metrics_ = TEXTMETRICW{};
    return;
  }
  auto& tables = Tables();
  // Skins name a handful of faces and sizes; a runaway list starts again.
  if (tables.size() >= 256)
    tables.clear();
  std::shared_ptr<ReachTable>& table =
      tables[FaceKey(name, metrics_.tmHeight, metrics_.tmWeight, metrics_.tmItalic,
                     FaceFileIdentity(dc))];
  if (!table)
    table = std::make_shared<ReachTable>();
  // Shared ownership keeps this table alive if a later GlyphReaches clears the map.
  known_ = table;
}

// A glyph without an outline is stored too, with `any` false, so it is not traced again. The
// returned reference survives later inserts, since unordered_map does not move its elements.
const GlyphReaches::Known& GlyphReaches::Find(uint16_t id) {
  static const Known kNone;
  if (!known_)
    return kNone;
  auto found = known_->find(id);
  if (found == known_->end()) {
    Known reach;
    Gdiplus::GpPath* path_handle = nullptr;
    if (G::GdipCreatePath(Gdiplus::FillModeWinding, &path_handle) == Gdiplus::Ok) {
      ScopedPath path(path_handle);
      // Traced at the origin, so the bounds are offsets from the glyph's own origin and serve any
      // position.
      AddGlyphOutline(dc_, id, 0, 0, path.get());
      INT points = 0;
      Gdiplus::RectF bounds;
      if (G::GdipGetPointCount(path.get(), &points) == Gdiplus::Ok && points > 0 &&
          G::GdipGetPathWorldBounds(path.get(), &bounds, nullptr, nullptr) == Gdiplus::Ok) {
        reach = Known{true, bounds.Y, bounds.Y + bounds.Height, bounds.X, bounds.X + bounds.Width};
      }
    }
    found = known_->emplace(id, reach).first;
  }
  return found->second;
}

bool GlyphReaches::Reach(uint16_t id, float* top, float* bottom) {
  const Known& known = Find(id);
  if (!known.any)
    return false;
  *top = known.top;
  *bottom = known.bottom;
  return true;
}

bool GlyphReaches::Span(uint16_t id, float* left, float* right) {
  const Known& known = Find(id);
  if (!known.any)
    return false;
  *left = known.left;
  *right = known.right;
  return true;
}

bool GlyphReaches::OutgrowsFace(uint16_t id) {
  float top = 0;
  float bottom = 0;
  if (!Reach(id, &top, &bottom))
    return false;
  // Ascent is positive but top is negative above the baseline: with an ascent of 12, a top of
  // -13.5 outgrows the face and -12 does not.
  return top < -static_cast<float>(metrics_.tmAscent) ||
         bottom > static_cast<float>(metrics_.tmDescent);
}

// Looks the font up again on each call; only the table of reaches carries over.
bool GlyphReach(HDC dc, uint16_t id, float* top, float* bottom) {
  return GlyphReaches(dc).Reach(id, top, bottom);
}

bool GlyphOutgrowsFace(HDC dc, uint16_t id) {
  return GlyphReaches(dc).OutgrowsFace(id);
}

}  // namespace ui
