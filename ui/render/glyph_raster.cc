#include "ui/render/glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <string.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "ui/render/byte_bounded_cache.h"
#include "ui/render/face_file.h"
#include "ui/render/shaped_text.h"

namespace ui {

RasterMode ChooseRasterMode(bool has_hinting_program, bool asked_plain) {
  RasterMode mode;
  // A face without a program is fitted by the autohinter, which in its
  // normal mode moves stems across by up to nine tenths of a pixel (GDI's
  // Tahoma); placed at a quarter, the glyph must keep its own width.
  mode.light = !has_hinting_program;
  mode.mono = asked_plain;
  return mode;
}

namespace {

// The coverage kept: a skin's texts in a handful of fonts take a few
// thousand glyphs at four phases, some 100 KiB a font; 4 MiB keeps every
// window's and only cycles under a runaway stream of new faces and sizes.
constexpr size_t kCoverageBytes = 4u << 20;

// GDI's slant for an italic made from an upright face: a fifth across for
// every step up, as FreeType's own oblique.
constexpr FT_Fixed kSlant = 0x0366A;

// FreeType's coverage is the share of a pixel the outline covers, light
// as linear light; GDI's smoothed text (Wine's, which the launcher drew with
// before) shows the same glyph with its partly covered pixels much darker
// (coverage of 68, 92 and 180 drawn as 140, 167 and 217 of 255) and drops
// what covers less than a sixteenth: the curve of light encoded for the
// screen (gamma 1/2.2). Strokes and word spaces read as heavy and as wide as
// the rest of the launcher's text only with it.
const std::array<uint8_t, 256>& ScreenCoverage() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> made = {};
    for (int c = 0; c < 256; ++c) {
      made[c] =
          c < 16 ? 0 : static_cast<uint8_t>(std::lround(255.0 * std::pow(c / 255.0, 1 / 2.2)));
    }
    return made;
  }();
  return table;
}

bool IsCollection(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 4 && memcmp(bytes.data(), "ttcf", 4) == 0;
}

uint32_t BigEndian(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value = value << 8 | p[i];
  return value;
}

// Whether every table the file's directory lists lies within the file.
// FreeType passes over a table that does not and loads the face without
// it, so a file cut short would draw no glyphs where GDI still draws them.
bool TablesWithinFile(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 12 || IsCollection(bytes))
    return false;
  const uint64_t tables = BigEndian(bytes.data() + 4, 2);
  if (tables == 0 || 12 + tables * 16 > bytes.size())
    return false;
  for (uint64_t i = 0; i < tables; ++i) {
    const uint8_t* record = bytes.data() + 12 + i * 16;
    const uint64_t offset = BigEndian(record + 8, 4);
    const uint64_t length = BigEndian(record + 12, 4);
    if (offset + length > bytes.size())
      return false;
  }
  return true;
}

}  // namespace

struct GlyphRaster::Face {
  std::vector<uint8_t> bytes;  // FreeType reads the face from them while it lives
  FT_Face face = nullptr;
  uint32_t serial = 0;
  bool has_hinting_program = false;
  std::map<int32_t, FT_Size> sizes;

  ~Face() {
    if (face)
      FT_Done_Face(face);  // and its sizes
  }
};

struct GlyphRaster::Library {
  FT_Library library = nullptr;
  // By face file (FaceFileIdentity); a file FreeType refused is kept as a
  // face without one, so it is not read again.
  std::map<std::string, std::unique_ptr<Face>> faces;
  ByteBoundedCache<GlyphCoverage> coverage{kCoverageBytes};
  uint32_t next_serial = 1;

  Library() {
    if (FT_Init_FreeType(&library) != 0)
      library = nullptr;
  }
  ~Library() {
    faces.clear();
    if (library)
      FT_Done_FreeType(library);
  }
};

struct GlyphRaster::Selection {
  Face* face = nullptr;
  FT_Size size = nullptr;
  int32_t pixels = 0;
  bool embolden = false;
  bool slant = false;
  RasterMode mode;
};

GlyphRaster& GlyphRaster::Get() {
  static GlyphRaster raster;
  return raster;
}

GlyphRaster::GlyphRaster()
    : library_(std::make_unique<Library>()), selected_(std::make_unique<Selection>()) {}

GlyphRaster::~GlyphRaster() = default;

bool GlyphRaster::AcceptsFaceFile(const std::vector<uint8_t>& bytes) {
  if (!TablesWithinFile(bytes))
    return false;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0)
    return false;
  FT_Face face = nullptr;
  bool accepted =
      FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0;
  if (accepted) {
    accepted = FT_IS_SCALABLE(face) && FT_Set_Pixel_Sizes(face, 0, 12) == 0;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return accepted;
}

bool GlyphRaster::Select(HDC dc) {
  *selected_ = Selection();
  if (!dc || !library_->library)
    return false;
  HFONT selected = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
  LOGFONTW logfont = {};
  if (!selected || ::GetObjectW(selected, sizeof(logfont), &logfont) != sizeof(logfont))
    return false;
  const int32_t pixels = SelectedEmPixels(dc);
  if (pixels <= 0 || pixels > 1000)
    return false;
  const std::string file = FaceFileIdentity(dc);
  if (file.empty())
    return false;
  auto found = library_->faces.find(file);
  if (found == library_->faces.end()) {
    // Skins name a handful of faces; a runaway list is dropped and read again.
    if (library_->faces.size() >= 16) {
      library_->faces.clear();
      library_->coverage.Clear();
    }
    auto face = std::make_unique<Face>();
    face->serial = library_->next_serial++;
    const DWORD size = ::GetFontData(dc, 0, 0, nullptr, 0);
    if (size != GDI_ERROR && size > 0) {
      face->bytes.resize(size);
      if (::GetFontData(dc, 0, 0, face->bytes.data(), size) != size ||
          !TablesWithinFile(face->bytes))
        face->bytes.clear();
    }
    if (!face->bytes.empty() &&
        FT_New_Memory_Face(library_->library, face->bytes.data(),
                           static_cast<FT_Long>(face->bytes.size()), 0, &face->face) != 0) {
      face->face = nullptr;
    }
    if (face->face && !FT_IS_SCALABLE(face->face)) {
      FT_Done_Face(face->face);
      face->face = nullptr;
    }
    if (!face->face) {
      face->bytes.clear();
      face->bytes.shrink_to_fit();
    } else {
      FT_ULong fpgm = 0, prep = 0;
      FT_Load_Sfnt_Table(face->face, TTAG_fpgm, 0, nullptr, &fpgm);
      FT_Load_Sfnt_Table(face->face, TTAG_prep, 0, nullptr, &prep);
      face->has_hinting_program = fpgm > 0 || prep > 0;
    }
    found = library_->faces.emplace(file, std::move(face)).first;
  }
  Face* face = found->second.get();
  if (!face->face)
    return false;
  auto sized = face->sizes.find(pixels);
  if (sized == face->sizes.end()) {
    FT_Size size = nullptr;
    if (FT_New_Size(face->face, &size) != 0)
      return false;
    if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(face->face, 0, pixels) != 0) {
      FT_Done_Size(size);
      return false;
    }
    sized = face->sizes.emplace(pixels, size).first;
  }
  Selection& selection = *selected_;
  selection.face = face;
  selection.size = sized->second;
  selection.pixels = pixels;
  // GDI makes a bold of a face lighter than semibold, and an italic of an
  // upright one.
  selection.embolden =
      logfont.lfWeight >= FW_SEMIBOLD && !(face->face->style_flags & FT_STYLE_FLAG_BOLD);
  selection.slant = logfont.lfItalic && !(face->face->style_flags & FT_STYLE_FLAG_ITALIC);
  selection.mode =
      ChooseRasterMode(face->has_hinting_program, logfont.lfQuality == NONANTIALIASED_QUALITY);
  return true;
}

const GlyphCoverage* GlyphRaster::Coverage(uint16_t glyph, uint8_t quarter) {
  const Selection& selection = *selected_;
  if (!selection.face || quarter > 3)
    return nullptr;
  struct {
    uint32_t serial;
    int32_t pixels;
    uint16_t glyph;
    uint8_t quarter, embolden, slant, light, mono, unused;
  } fields = {selection.face->serial,
              selection.pixels,
              glyph,
              quarter,
              selection.embolden,
              selection.slant,
              selection.mode.light,
              selection.mode.mono,
              0};
  std::string key(reinterpret_cast<const char*>(&fields), sizeof(fields));
  if (const GlyphCoverage* kept = library_->coverage.Find(key))
    return kept;

  FT_Face face = selection.face->face;
  if (FT_Activate_Size(selection.size) != 0)
    return nullptr;
  FT_Int32 flags = FT_LOAD_NO_BITMAP;
  if (selection.mode.mono)
    flags |= FT_LOAD_TARGET_MONO;
  else if (selection.mode.light)
    flags |= FT_LOAD_TARGET_LIGHT;
  else
    flags |= FT_LOAD_TARGET_NORMAL;
  // A black-and-white face without a program still gets only the vertical
  // fit: the autohinter in mono mode would move it across.
  if (selection.mode.mono && selection.mode.light)
    flags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;
  GlyphCoverage coverage;
  if (FT_Load_Glyph(face, glyph, flags) == 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline* outline = &face->glyph->outline;
    if (selection.slant) {
      FT_Matrix shear = {0x10000, kSlant, 0, 0x10000};
      FT_Outline_Transform(outline, &shear);
    }
    if (selection.embolden) {
      // A pixel wider at text sizes, a 24th of the em at larger ones, grown
      // to the right as GDI grows its bold.
      const FT_Pos strength = std::max<FT_Pos>(64, selection.pixels * 64 / 24);
      FT_Outline_EmboldenXY(outline, strength, 0);
      FT_Outline_Translate(outline, strength / 2, 0);
    }
    FT_Outline_Translate(outline, quarter * 16, 0);
    if (FT_Render_Glyph(face->glyph,
                        selection.mode.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      coverage.left = face->glyph->bitmap_left;
      coverage.top = face->glyph->bitmap_top;
      coverage.width = static_cast<int32_t>(bitmap.width);
      coverage.height = static_cast<int32_t>(bitmap.rows);
      coverage.alpha.resize(static_cast<size_t>(coverage.width) * coverage.height);
      for (int32_t y = 0; y < coverage.height; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* out = coverage.alpha.data() + static_cast<size_t>(y) * coverage.width;
        for (int32_t x = 0; x < coverage.width; ++x) {
          if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
            out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
          else
            out[x] = ScreenCoverage()[row[x]];
        }
      }
    }
  }
  library_->coverage.Insert(key, std::move(coverage));
  return library_->coverage.Find(key);
}

size_t GlyphRaster::CoverageBytes() const {
  return library_->coverage.bytes();
}

}  // namespace ui
