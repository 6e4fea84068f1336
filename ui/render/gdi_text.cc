#include "ui/render/gdi_text.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "ui/render/bidi_text.h"
#include "ui/render/cluster_breaks.h"
#include "ui/render/string_format_mapping.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/shaped_text.h"

namespace ui {
namespace {

// Selects an object into a DC for one scope.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  ~ScopedSelect() {
    if (previous_)
      ::SelectObject(dc_, previous_);
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// The grayscale anti-aliased twin of `font`, made on first use and kept by
// its description, so a font the skin reloads with the same look finds it
// again and a handle value the system reuses cannot find a stale one.
HFONT AntiAliasedFont(HFONT font) {
  LOGFONTW logfont = {};
  if (!font || ::GetObjectW(font, sizeof(logfont), &logfont) != sizeof(logfont))
    return nullptr;
  logfont.lfQuality = ANTIALIASED_QUALITY;
  static std::map<std::string, ScopedGdiFont> fonts;
  std::string key(reinterpret_cast<const char*>(&logfont), sizeof(logfont));
  auto found = fonts.find(key);
  if (found != fonts.end())
    return found->second.get();
  // A skin reloaded again and again with new sizes must not grow this for
  // ever; dropping all is fine, they are made again on demand.
  if (fonts.size() >= 64)
    fonts.clear();
  ScopedGdiFont made(::CreateFontIndirectW(&logfont));
  if (!made)
    return nullptr;
  HFONT handle = made.get();
  fonts.emplace(std::move(key), std::move(made));
  return handle;
}

HDC MeasuringDc() {
  static HDC dc = ::CreateCompatibleDC(nullptr);
  return dc;
}

int32_t LineHeight(HDC dc) {
  TEXTMETRICW metrics = {};
  ::GetTextMetricsW(dc, &metrics);
  return std::max<int32_t>(1, metrics.tmHeight);
}

// A lone space or tab (not the base of combining marks), where a line may
// wrap; `i` is a cluster boundary.
bool IsBreakSpaceAt(const std::wstring& text, size_t i) {
  return (text[i] == L' ' || text[i] == L'\t') && NextClusterBoundary(text, i) == i + 1;
}

// Appends the lines of one paragraph (no line feed in it) wrapped to `width`.
// Every cut falls between clusters, and only whole clusters are measured.
void WrapParagraph(const std::wstring& paragraph,
                   int32_t width,
                   const LineMeasure& measure,
                   std::vector<std::wstring>* lines) {
  std::wstring line;
  size_t i = 0;
  while (i < paragraph.size()) {
    // The next word with the spaces before it.
    size_t end = i;
    while (end < paragraph.size() && IsBreakSpaceAt(paragraph, end))
      ++end;
    while (end < paragraph.size() && !IsBreakSpaceAt(paragraph, end))
      end = NextClusterBoundary(paragraph, end);
    std::wstring candidate = line + paragraph.substr(i, end - i);
    if (measure(candidate) <= width) {
      line = std::move(candidate);
      i = end;
      continue;
    }
    if (!line.empty()) {
      lines->push_back(line);
      line.clear();
      while (i < paragraph.size() && IsBreakSpaceAt(paragraph, i))
        ++i;  // the spaces at the wrap go
      continue;
    }
    // A word too wide for a line of its own: as many clusters of it as
    // fit, at least one.
    size_t fit = NextClusterBoundary(paragraph, i);
    while (fit < end) {
      const size_t next = NextClusterBoundary(paragraph, fit);
      if (measure(paragraph.substr(i, next - i)) > width)
        break;
      fit = next;
    }
    lines->push_back(paragraph.substr(i, fit - i));
    i = fit;
  }
  if (!line.empty() || paragraph.empty())
    lines->push_back(line);
}

}  // namespace

std::vector<std::wstring> WrapTextLines(const std::wstring& text,
                                        int32_t width,
                                        bool single_line,
                                        const LineMeasure& measure) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t feed = text.find(L'\n', start);
    if (feed == std::wstring::npos)
      feed = text.size();
    std::wstring paragraph = text.substr(start, feed - start);
    if (!paragraph.empty() && paragraph.back() == L'\r')
      paragraph.pop_back();
    if (single_line || width < 0)
      lines.push_back(paragraph);
    else
      WrapParagraph(paragraph, width, measure, &lines);
    start = feed + 1;
  }
  return lines;
}

std::vector<PlacedLine> LayoutTextLines(const std::wstring& text,
                                        const Rect& rect,
                                        uint32_t dt_flags,
                                        bool line_limit,
                                        int32_t line_height,
                                        const LineMeasure& measure) {
  const int32_t width = rect.Width();
  std::vector<std::wstring> lines =
      WrapTextLines(text, width, (dt_flags & DT_SINGLELINE) != 0, measure);
  if (line_limit && line_height > 0) {
    const size_t whole = static_cast<size_t>(std::max(1, rect.Height() / line_height));
    if (lines.size() > whole)
      lines.resize(whole);
  }
  const int32_t block = static_cast<int32_t>(lines.size()) * line_height;
  int32_t y = AlignedTextTop(rect, block, dt_flags);
  std::vector<PlacedLine> placed;
  for (std::wstring& line : lines) {
    PlacedLine out;
    out.width = measure(line);
    if ((dt_flags & DT_END_ELLIPSIS) && out.width > width) {
      line = FitWithEndEllipsis(line, width, [&](const std::wstring& candidate) {
        return static_cast<double>(measure(candidate));
      });
      out.width = measure(line);
    }
    if (dt_flags & DT_CENTER)
      out.x = rect.left + (width - out.width) / 2;
    else if (dt_flags & DT_RIGHT)
      out.x = rect.right - out.width;
    else
      out.x = rect.left;
    out.y = y;
    out.text = std::move(line);
    placed.push_back(std::move(out));
    y += line_height;
  }
  return placed;
}

int32_t AlignedTextTop(const Rect& rect, int32_t text_height, uint32_t dt_flags) {
  if (dt_flags & DT_VCENTER)
    return rect.top + (rect.Height() - text_height) / 2;
  if (dt_flags & DT_BOTTOM)
    return rect.bottom - text_height;
  return rect.top;
}

uint32_t TextInkPixel(uint8_t coverage, uint32_t argb) {
  const uint32_t alpha = ((argb >> 24) * coverage + 127) / 255;
  auto channel = [alpha](uint32_t value) { return (value * alpha + 127) / 255; };
  return (alpha << 24) | (channel((argb >> 16) & 0xFF) << 16) | (channel((argb >> 8) & 0xFF) << 8) |
         channel(argb & 0xFF);
}

HFONT SmoothFont(HFONT font) {
  return AntiAliasedFont(font);
}

std::vector<PlacedLine> LayoutShapedText(const std::wstring& text,
                                         HFONT smooth,
                                         const Rect& rect,
                                         uint32_t dt_flags,
                                         bool line_limit,
                                         int32_t spacing,
                                         int32_t* line_height) {
  const bool rtl = FirstStrongIsRightToLeft(text);
  ScopedSelect measuring(MeasuringDc(), smooth);
  *line_height = LineHeight(MeasuringDc());
  return LayoutTextLines(text, rect, dt_flags, line_limit, *line_height,
                         [rtl, spacing](const std::wstring& line) {
                           return ShapeLine(MeasuringDc(), line, rtl, spacing).width;
                         });
}

void DrawGdiText(HDC target,
                 const Rect& rect,
                 const std::wstring& text,
                 HFONT font,
                 uint32_t dt_flags,
                 bool line_limit,
                 uint32_t argb) {
  HFONT smooth = AntiAliasedFont(font);
  if (!target || text.empty() || !smooth || (argb >> 24) == 0 || rect.IsEmpty())
    return;
  const bool rtl = FirstStrongIsRightToLeft(text);
  int32_t line_height = 0;
  const std::vector<PlacedLine> lines =
      LayoutShapedText(text, smooth, rect, dt_flags, line_limit, 0, &line_height);

  // The part of the target the text may touch, in the target's logical
  // coordinates: the layout rectangle unless the text is unclipped, cut to
  // the clip region's box.
  RECT clip_box = {};
  if (::GetClipBox(target, &clip_box) == NULLREGION)
    return;
  const Rect clip(clip_box);
  const Rect area = (dt_flags & DT_NOCLIP) ? clip : rect.Intersect(clip);
  if (area.IsEmpty())
    return;

  ScopedMemoryDc scratch(::CreateCompatibleDC(target));
  if (!scratch)
    return;
  void* bits = nullptr;
  ScopedGdiBitmap mask = MakeTopDownDib(scratch.get(), area.Width(), area.Height(), &bits);
  if (!mask || !bits)
    return;
  uint32_t* pixels = static_cast<uint32_t*>(bits);
  const size_t count = static_cast<size_t>(area.Width()) * area.Height();
  std::fill(pixels, pixels + count, 0u);  // black: no coverage

  ScopedSelect bitmap_in(scratch.get(), mask.get());
  {
    ScopedSelect font_in(scratch.get(), smooth);
    ::SetTextColor(scratch.get(), RGB(255, 255, 255));
    ::SetBkMode(scratch.get(), TRANSPARENT);
    // The scratch shows the area: its origin is the area's corner.
    ::SetWindowOrgEx(scratch.get(), area.left, area.top, nullptr);
    for (const PlacedLine& line : lines) {
      DrawShapedLine(scratch.get(), line.x, line.y, line.text,
                     ShapeLine(scratch.get(), line.text, rtl, 0));
    }
    ::SetWindowOrgEx(scratch.get(), 0, 0, nullptr);
    ::GdiFlush();
  }
  bool any = false;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    const uint8_t coverage = MaskCoverage(static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                          static_cast<uint8_t>(p >> 16));
    pixels[i] = coverage ? TextInkPixel(coverage, argb) : 0u;
    any = any || coverage;
  }
  if (!any)
    return;
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(target, area.left, area.top, area.Width(), area.Height(), scratch.get(), 0, 0,
               area.Width(), area.Height(), blend);
}

Rect MeasureGdiText(const std::wstring& text,
                    HFONT font,
                    uint32_t dt_flags,
                    int32_t width,
                    int32_t spacing) {
  // GDI+ takes a layout width of 0 as no bound, and labels of a stretched
  // width measure with it; bounded to 0 such a title measured 1 px wide and
  // a centred one was drawn in that pixel.
  if (width == 0)
    width = -1;
  HFONT smooth = AntiAliasedFont(font);
  if (!smooth)
    return Rect(0, 0, 1, 1);
  const bool rtl = FirstStrongIsRightToLeft(text);
  ScopedSelect measuring(MeasuringDc(), smooth);
  const LineMeasure measure = [rtl, spacing](const std::wstring& line) {
    return ShapeLine(MeasuringDc(), line, rtl, spacing).width;
  };
  const std::vector<std::wstring> lines =
      WrapTextLines(text, width, (dt_flags & DT_SINGLELINE) != 0, measure);
  int32_t widest = 0;
  for (const std::wstring& line : lines)
    widest = std::max(widest, measure(line));
  // A bounded line reports no more than the width it has.
  if (width >= 0)
    widest = std::min(widest, width);
  const int32_t height = static_cast<int32_t>(lines.size()) * LineHeight(MeasuringDc());
  return Rect(0, 0, widest + 1, height + 1);
}

}  // namespace ui
