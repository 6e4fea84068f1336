// The font's own layout of a line, unrounded: the reference the launcher's
// drawn text is held to. The glyphs' advances and outline extents come from
// the font file itself, read by fontTools at build time
// (tools/glyphmetrics, TVL_GLYPH_METRICS), never from the launcher or from
// GDI; a line lays its glyphs out by their advances scaled to the size and
// summed, without kerning (the launcher shapes without it) and without
// rounding.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <cmath>
#include <string>
#include <vector>

#include "json/json.h"
#include "tests/support/json_file.h"

namespace unrounded {

// A glyph of the font file, in its units.
struct Glyph {
  int advance = 0;
  int x_min = 0;
  int x_max = 0;
  bool mark = false;
};

struct Face {
  double units_per_em = 1000;
  std::vector<Glyph> glyphs;

  const Glyph* Find(uint16_t id) const { return id < glyphs.size() ? &glyphs[id] : nullptr; }
};

// The face of font file `file` (its name, as the fixture keys it) from the
// fixture; false when the fixture lacks it.
inline bool LoadFace(const Json::Value& fixture, const char* file, Face* face) {
  const Json::Value& entry = fixture[file];
  if (!entry.isObject() || !entry["glyphs"].isArray())
    return false;
  face->units_per_em = entry["units_per_em"].asDouble();
  face->glyphs.clear();
  for (const Json::Value& glyph : entry["glyphs"]) {
    face->glyphs.push_back(
        Glyph{glyph[0].asInt(), glyph[1].asInt(), glyph[2].asInt(), glyph[3].asInt() != 0});
  }
  return face->units_per_em > 0 && !face->glyphs.empty();
}

// The faces of `files` from the fixture at TVL_GLYPH_METRICS, in order; an
// error said in `error` when one is missing.
inline bool LoadFaces(const std::vector<const char*>& files,
                      std::vector<Face>* faces,
                      std::string* error) {
  Json::Value fixture;
  if (!test::ReadJsonFile(TVL_GLYPH_METRICS, &fixture, error))
    return false;
  faces->assign(files.size(), Face());
  for (size_t i = 0; i < files.size(); ++i) {
    if (!LoadFace(fixture, files[i], &(*faces)[i])) {
      *error = std::string("no glyph metrics for ") + files[i];
      return false;
    }
  }
  return true;
}

// The number of glyphs of the font selected into `dc`, from its own 'maxp'
// table: what tells that the fixture's face is the file GDI draws.
inline int GlyphCountOf(HDC dc) {
  uint8_t count[2] = {};
  const DWORD maxp = 'm' | ('a' << 8) | ('x' << 16) | (static_cast<DWORD>('p') << 24);
  if (::GetFontData(dc, maxp, 4, count, 2) != 2)
    return -1;
  return (count[0] << 8) | count[1];
}

// Where the outline of each glyph of `ids` begins, in pixels from the
// line's origin at `pixels` to the em: the advances before it summed, plus
// its own left side. A glyph the face lacks, or without an outline, gives
// NaN.
inline std::vector<double> LeftEdges(const Face& face,
                                     const std::vector<uint16_t>& ids,
                                     double pixels) {
  const double scale = pixels / face.units_per_em;
  std::vector<double> edges;
  double pen = 0;
  for (uint16_t id : ids) {
    const Glyph* glyph = face.Find(id);
    if (!glyph) {
      edges.push_back(std::nan(""));
      continue;
    }
    edges.push_back(glyph->x_max > glyph->x_min ? pen + glyph->x_min * scale : std::nan(""));
    pen += glyph->advance * scale;
  }
  return edges;
}

}  // namespace unrounded
