#include "ui/render/gdi_text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "ui/core/skin_limits.h"
#include "ui/render/cluster_breaks.h"
#include "ui/render/line_breaks.h"
#include "ui/render/string_format_mapping.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/shaped_text.h"
#include "ui/render/text_ink_cache.h"
#include "ui/render/unicode_bidi.h"

namespace ui {
namespace {

// The twin of `font` drawn at `quality`, made on first use and kept by its
// description, so a font the skin reloads with the same look finds it
// again and a handle value the system reuses cannot find a stale one.
HFONT FontTwin(HFONT font, BYTE quality) {
  LOGFONTW logfont = {};
  if (!font || ::GetObjectW(font, sizeof(logfont), &logfont) != sizeof(logfont))
    return nullptr;
  logfont.lfQuality = quality;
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

// The twin text is drawn with: grayscale anti-aliased (no ClearType
// fringes), unless the font was made plain on purpose (PlainFont).
HFONT AntiAliasedFont(HFONT font) {
  LOGFONTW logfont = {};
  if (!font || ::GetObjectW(font, sizeof(logfont), &logfont) != sizeof(logfont))
    return nullptr;
  return FontTwin(font, logfont.lfQuality == NONANTIALIASED_QUALITY ? NONANTIALIASED_QUALITY
                                                                     : ANTIALIASED_QUALITY);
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

// The lines of one text shaped in the font selected into the measuring DC,
// each once, with the runs it is drawn with: wrapping measures a line's
// width, the block's ink reads the same shape. Lives for one measure or
// layout call; UI thread.
class MeasuredLines {
 public:
  explicit MeasuredLines(int32_t spacing) : spacing_(spacing) {}
  MeasuredLines(const MeasuredLines&) = delete;
  MeasuredLines& operator=(const MeasuredLines&) = delete;

  LineMeasure Width() {
    return [this](const BidiLine& line) { return Shape(line)->width; };
  }
  LineInk Ink() {
    return [this](const BidiLine& line) { return LineInkOverhang(MeasuringDc(), *Shape(line)); };
  }
  LineAdvances Advances() {
    return [this](const BidiLine& line) {
      const std::shared_ptr<const ShapedLine>& shaped = Shape(line);
      return std::shared_ptr<const std::vector<int32_t>>(shaped, &shaped->advances);
    };
  }

 private:
  const std::shared_ptr<const ShapedLine>& Shape(const BidiLine& line) {
    // The same text may stand in a paragraph twice with other runs.
    std::wstring key = line.text;
    for (const BidiRun& run : line.runs) {
      key.push_back(L'\0');
      key += std::to_wstring(run.start) + L' ' + std::to_wstring(run.length) + L' ' +
             std::to_wstring(run.level);
    }
    auto found = shapes_.find(key);
    if (found == shapes_.end()) {
      found = shapes_.emplace(std::move(key),
                              ShapeLine(MeasuringDc(), line.text, line.runs, spacing_)).first;
    }
    return found->second;
  }

  const int32_t spacing_;
  std::map<std::wstring, std::shared_ptr<const ShapedLine>> shapes_;
};

// A line of a paragraph: the code units [start, end) of it.
struct LineSpan {
  size_t start = 0;
  size_t end = 0;
};

// A space or tab at the end of a line, which hangs past its width.
bool IsHangingSpace(wchar_t c) {
  return c == L' ' || c == L'\t';
}

// `end` moved back over the spaces before it, not past `start`.
size_t TrimHangingSpaces(const std::wstring& paragraph, size_t start, size_t end) {
  while (end > start && IsHangingSpace(paragraph[end - 1]) &&
         IsClusterBoundary(paragraph, end - 1))
    --end;
  return end;
}

// The cut at `fit` of the word [line_start, end) moved so that the next
// line does not begin with closing punctuation: before the character the
// marks follow, which goes down with them; when that would leave the line
// empty, after the marks, which then overhang the line's width.
size_t CutBeforeClosingMarks(const std::wstring& paragraph,
                             size_t line_start,
                             size_t fit,
                             size_t end) {
  if (fit >= end || !ClosesLineBefore(paragraph[fit]))
    return fit;
  size_t marks = fit;
  while (marks > line_start) {
    const size_t before = ClusterBoundaryAtOrBefore(paragraph, marks - 1);
    if (!ClosesLineBefore(paragraph[before]))
      break;
    marks = before;
  }
  if (marks > line_start) {
    const size_t before = ClusterBoundaryAtOrBefore(paragraph, marks - 1);
    if (before > line_start)
      return before;
  }
  while (fit < end && ClosesLineBefore(paragraph[fit]))
    fit = NextClusterBoundary(paragraph, fit);
  return fit;
}

// How the lines of one paragraph are weighed against `width`: by the sums
// of its clusters' advances, taken from the paragraph shaped whole, and by
// `measure` where a line's fit is decided. A paragraph shaped to nothing (a
// face GDI gives no tables for) weighs nothing by its sums: `measure`
// decides each of its lines alone. The sums find where a line
// overflows in one pass over its clusters; the measure, shaping the line
// as it is drawn, confirms the fitting line before that place and the one
// too wide at it, and walks on where shaping the line on its own changed
// its width (letters joining or marks placed across its edges). So a line
// costs a couple of shapes however many places it may break at, and its
// breaks are those a walk measuring every place in turn finds.
class LineWeigher {
 public:
  LineWeigher(const BidiParagraph& bidi,
              int32_t width,
              const LineMeasure& measure,
              const LineAdvances& advances)
      : bidi_(bidi), width_(width), measure_(measure) {
    const std::wstring& text = bidi.text();
    const std::shared_ptr<const std::vector<int32_t>> units = advances(bidi.Line(0, text.size()));
    sums_.assign(text.size() + 1, 0);
    if (!units || units->size() != text.size())
      return;
    for (size_t i = 0; i < text.size(); ++i)
      sums_[i + 1] = sums_[i] + (*units)[i];
  }

  // Whether the line [start, end) fits by its clusters' summed advances.
  bool SeemsToFit(size_t start, size_t end) const {
    const int64_t sixty_fourths = sums_[end] - sums_[start];
    return std::max<int64_t>(0, std::llround(static_cast<double>(sixty_fourths) / 64.0)) <=
           width_;
  }

  // Whether the line [start, end) fits, measured as it is drawn.
  bool Fits(size_t start, size_t end) const {
    return measure_(bidi_.Line(start, end)) <= width_;
  }

  // Of the places a line from `start` may end at, given in order by
  // `end_at` (npos past the last) with the part of the line each leaves
  // visible, how many in a row fit, counted from the first: where a longer
  // line is never narrower, the places before the count fit and the one at
  // it does not.
  size_t FittingEnds(size_t start,
                     const std::function<size_t(size_t)>& end_at,
                     const std::function<size_t(size_t)>& visible) const {
    // The first place the sums find too wide (the count of all when none).
    size_t over = 0;
    for (size_t end = end_at(0); end != std::wstring::npos; end = end_at(++over)) {
      if (!SeemsToFit(start, visible(end)))
        break;
    }
    // Measured: on while the line at it fits after all, back while the one
    // before it does not.
    bool before_fits = false;
    for (size_t end = end_at(over); end != std::wstring::npos && Fits(start, visible(end));
         end = end_at(over)) {
      ++over;
      before_fits = true;
    }
    if (before_fits)
      return over;
    while (over > 0 && !Fits(start, visible(end_at(over - 1))))
      --over;
    return over;
  }

 private:
  const BidiParagraph& bidi_;
  const int32_t width_;
  const LineMeasure& measure_;
  std::vector<int64_t> sums_;  // the advances of the units before each, in 1/64 pixel
};

// The lines of one paragraph (no line feed in it) wrapped to `width`, as
// [start, end) offsets into it. Lines end where the line breaking rules
// allow (line_breaks.h), and where the next would not begin with closing
// punctuation; the spaces at a wrap are dropped. A piece between two
// breaks too wide for a line of its own is cut between clusters, as many as
// fit (at least one); only whole clusters are measured. Each line is the
// longest that fits, found as LineWeigher finds it.
std::vector<LineSpan> WrapParagraph(const BidiParagraph& bidi,
                                    int32_t width,
                                    const LineMeasure& measure,
                                    const LineAdvances& advances) {
  const std::wstring& paragraph = bidi.text();
  std::vector<size_t> breaks;
  for (size_t at : LineBreakOpportunities(paragraph)) {
    if (IsClusterBoundary(paragraph, at) && !ClosesLineBefore(paragraph[at]))
      breaks.push_back(at);
  }
  breaks.push_back(paragraph.size());
  const LineWeigher weigher(bidi, width, measure, advances);
  std::vector<LineSpan> lines;
  size_t start = 0;  // the line's first unit
  size_t next_break = 0;
  // Places a line from `start` may end at, the `i`th cluster boundary after
  // `first` up to `last`, found as they are asked for.
  std::vector<size_t> cuts;
  while (start < paragraph.size()) {
    while (breaks[next_break] <= start)
      ++next_break;
    // Spaces at the end of a wrapped line hang; the paragraph's last ones
    // are measured as they stand.
    auto visible = [&](size_t end) {
      return end == paragraph.size() ? end : TrimHangingSpaces(paragraph, start, end);
    };
    auto break_at = [&](size_t i) {
      return next_break + i < breaks.size() ? breaks[next_break + i] : std::wstring::npos;
    };
    const size_t fitting = weigher.FittingEnds(start, break_at, visible);
    if (next_break + fitting == breaks.size()) {
      lines.push_back({start, paragraph.size()});
      return lines;
    }
    if (fitting > 0) {
      const size_t fitted = breaks[next_break + fitting - 1];
      lines.push_back({start, TrimHangingSpaces(paragraph, start, fitted)});
      start = fitted;
      continue;
    }
    // A piece too wide for a line of its own: as many clusters of it as
    // fit, at least one.
    const size_t next = breaks[next_break];
    const size_t piece_end = visible(next);
    const size_t first = NextClusterBoundary(paragraph, start);
    cuts.assign(1, first);
    auto cut_at = [&](size_t i) {
      while (cuts.size() < i + 2 && cuts.back() < piece_end)
        cuts.push_back(NextClusterBoundary(paragraph, cuts.back()));
      return i + 1 < cuts.size() ? cuts[i + 1] : std::wstring::npos;
    };
    const size_t fitting_cuts =
        weigher.FittingEnds(start, cut_at, [](size_t end) { return end; });
    size_t fit = cuts[fitting_cuts];
    fit = CutBeforeClosingMarks(paragraph, start, fit, next);
    lines.push_back({start, TrimHangingSpaces(paragraph, start, fit)});
    start = fit;
    while (start < next && IsHangingSpace(paragraph[start]) &&
           IsClusterBoundary(paragraph, start + 1))
      ++start;  // the spaces at the cut go
  }
  if (lines.empty())
    lines.push_back({0, paragraph.size()});
  return lines;
}

// A paragraph of a text (cut at line feeds, a "\r" before one dropped),
// its levels resolved whole, and its lines as offsets into it.
struct WrappedParagraph {
  BidiParagraph bidi;
  std::vector<LineSpan> lines;
};

// Where the piece of `paragraph` from `start` that is laid out as a
// paragraph of its own ends. A paragraph is shaped whole to weigh its lines,
// and a text given at run time (a server's message, a path) may be of any
// length: past the bound that every text of the skin and the language files
// keeps to (kMaxLanguageTextSize UTF-8 bytes) it is cut, after the last space
// within the bound when there is one, else between clusters (a cluster
// longer than the bound stays whole).
size_t BoundedPieceEnd(const std::wstring& paragraph, size_t start) {
  size_t bytes = 0;
  size_t end = start;
  while (end < paragraph.size()) {
    const wchar_t c = paragraph[end];
    const size_t width = c < 0x80 ? 1 : (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) ? 2 : 3;
    if (bytes + width > kMaxLanguageTextSize)
      break;
    bytes += width;
    ++end;
  }
  if (end == paragraph.size())
    return end;
  const size_t space = paragraph.find_last_of(L' ', end - 1);
  if (space != std::wstring::npos && space > start)
    return space + 1;
  const size_t cut = ClusterBoundaryAtOrBefore(paragraph, end);
  return cut > start ? cut : NextClusterBoundary(paragraph, start);
}

// Each paragraph reads right to left when its first letter does; one
// without letters reads as the text's first letter does. A paragraph past
// the bound of BoundedPieceEnd is laid out as its pieces; on a single line
// only its first piece is.
std::vector<WrappedParagraph> WrapParagraphs(const std::wstring& text,
                                             int32_t width,
                                             bool single_line,
                                             const LineMeasure& measure,
                                             const LineAdvances& advances) {
  const ParagraphDirection fallback = FirstStrongIsRightToLeft(text)
                                          ? ParagraphDirection::kRightToLeftFallback
                                          : ParagraphDirection::kLeftToRightFallback;
  std::vector<WrappedParagraph> paragraphs;
  size_t start = 0;
  while (start <= text.size()) {
    size_t feed = text.find(L'\n', start);
    if (feed == std::wstring::npos)
      feed = text.size();
    std::wstring whole = text.substr(start, feed - start);
    if (!whole.empty() && whole.back() == L'\r')
      whole.pop_back();
    size_t from = 0;
    do {
      const size_t to = BoundedPieceEnd(whole, from);
      std::wstring own = whole.substr(from, to - from);
      WrappedParagraph paragraph{BidiParagraph(own, fallback), {}};
      if (single_line || width < 0)
        paragraph.lines.push_back({0, own.size()});
      else
        paragraph.lines = WrapParagraph(paragraph.bidi, width, measure, advances);
      paragraphs.push_back(std::move(paragraph));
      from = to;
    } while (from < whole.size() && !single_line);
    start = feed + 1;
  }
  return paragraphs;
}

// The lines of `text` as WrapTextLines cuts them, each with its runs.
std::vector<BidiLine> WrappedLines(const std::wstring& text,
                                   int32_t width,
                                   bool single_line,
                                   const LineMeasure& measure,
                                   const LineAdvances& advances) {
  std::vector<BidiLine> lines;
  for (const WrappedParagraph& paragraph :
       WrapParagraphs(text, width, single_line, measure, advances)) {
    for (const LineSpan& line : paragraph.lines)
      lines.push_back(paragraph.bidi.Line(line.start, line.end));
  }
  return lines;
}

}  // namespace

bool ClosesLineBefore(wchar_t c) {
  switch (c) {
    // Latin closing punctuation glued to a Chinese or Japanese word.
    case L')': case L']': case L'}': case L',': case L'.': case L':': case L';':
    case L'!': case L'?':
    // Closing quotes and ellipses.
    case L'\u2019': case L'\u201D': case L'\u2025': case L'\u2026':
    case L'\u203C': case L'\u2047': case L'\u2048': case L'\u2049':
    // Ideographic comma and full stop, ditto and iteration marks, closing
    // brackets, the wave dash.
    case L'\u3001': case L'\u3002': case L'\u3003': case L'\u3005': case L'\u3009':
    case L'\u300B': case L'\u300D': case L'\u300F': case L'\u3011': case L'\u3015':
    case L'\u3017': case L'\u3019': case L'\u301B': case L'\u301C': case L'\u301E':
    case L'\u301F': case L'\u303B':
    // Small hiragana, iteration marks.
    case L'\u3041': case L'\u3043': case L'\u3045': case L'\u3047': case L'\u3049':
    case L'\u3063': case L'\u3083': case L'\u3085': case L'\u3087': case L'\u308E':
    case L'\u3095': case L'\u3096': case L'\u309D': case L'\u309E':
    // The double hyphen, small katakana, middle dot, prolonged sound mark,
    // iteration marks.
    case L'\u30A0': case L'\u30A1': case L'\u30A3': case L'\u30A5': case L'\u30A7':
    case L'\u30A9': case L'\u30C3': case L'\u30E3': case L'\u30E5': case L'\u30E7':
    case L'\u30EE': case L'\u30F5': case L'\u30F6': case L'\u30FB': case L'\u30FC':
    case L'\u30FD': case L'\u30FE':
    // Vertical-form and small-form commas, stops and brackets.
    case L'\uFE10': case L'\uFE11': case L'\uFE12': case L'\uFE50': case L'\uFE51':
    case L'\uFE52': case L'\uFE54': case L'\uFE55': case L'\uFE56': case L'\uFE57':
    case L'\uFE5A': case L'\uFE5C': case L'\uFE5E':
    // Full-width and half-width forms.
    case L'\uFF01': case L'\uFF09': case L'\uFF0C': case L'\uFF0E': case L'\uFF1A':
    case L'\uFF1B': case L'\uFF1F': case L'\uFF3D': case L'\uFF5D': case L'\uFF60':
    case L'\uFF61': case L'\uFF63': case L'\uFF64': case L'\uFF65': case L'\uFF67':
    case L'\uFF68': case L'\uFF69': case L'\uFF6A': case L'\uFF6B': case L'\uFF6C':
    case L'\uFF6D': case L'\uFF6E': case L'\uFF6F': case L'\uFF70':
      return true;
    default:
      // Small katakana for Ainu.
      return c >= L'\u31F0' && c <= L'\u31FF';
  }
}

std::vector<std::wstring> WrapTextLines(const std::wstring& text,
                                        int32_t width,
                                        bool single_line,
                                        const LineMeasure& measure,
                                        const LineAdvances& advances) {
  std::vector<std::wstring> lines;
  for (BidiLine& line : WrappedLines(text, width, single_line, measure, advances))
    lines.push_back(std::move(line.text));
  return lines;
}

InkOverhang BlockInkOverhang(const std::vector<BidiLine>& lines,
                             int32_t line_height,
                             const LineInk& ink) {
  InkOverhang block;
  if (!ink)
    return block;
  const int32_t count = static_cast<int32_t>(lines.size());
  for (int32_t i = 0; i < count; ++i) {
    const InkOverhang line = ink(lines[i]);
    block.above = std::max(block.above, line.above - i * line_height);
    block.below = std::max(block.below, line.below - (count - 1 - i) * line_height);
  }
  return block;
}

std::vector<PlacedLine> LayoutTextLines(const std::wstring& text,
                                        const Rect& rect,
                                        uint32_t dt_flags,
                                        bool line_limit,
                                        int32_t line_height,
                                        const LineMeasure& measure,
                                        const LineAdvances& advances,
                                        const LineInk& ink) {
  const int32_t width = rect.Width();
  const bool single_line = (dt_flags & DT_SINGLELINE) != 0;
  // Each line with the paragraph it belongs to. A paragraph's levels are
  // resolved whole, then its lines are put in reading order one by one,
  // with the runs wrapping measured them with.
  std::vector<PlacedLine> placed;
  std::vector<size_t> paragraph_of;
  size_t paragraph = 0;
  for (const WrappedParagraph& wrapped :
       WrapParagraphs(text, width, single_line, measure, advances)) {
    for (const LineSpan& span : wrapped.lines) {
      PlacedLine out;
      static_cast<BidiLine&>(out) = wrapped.bidi.Line(span.start, span.end);
      out.rtl = wrapped.bidi.RightToLeft();
      placed.push_back(std::move(out));
      paragraph_of.push_back(paragraph);
    }
    ++paragraph;
  }
  if (line_limit && line_height > 0) {
    const size_t whole = static_cast<size_t>(std::max(1, rect.Height() / line_height));
    if (placed.size() > whole) {
      placed.resize(whole);
      paragraph_of.resize(whole);
    }
  }
  for (PlacedLine& line : placed) {
    line.width = measure(line);
    if ((dt_flags & DT_END_ELLIPSIS) && line.width > width) {
      // The shortened line reads in its paragraph's direction, measured as
      // it is drawn.
      const ParagraphDirection direction =
          line.rtl ? ParagraphDirection::kRightToLeft : ParagraphDirection::kLeftToRight;
      auto shortened = [direction](const std::wstring& candidate) {
        return BidiParagraph(candidate, direction).Line(0, candidate.size());
      };
      const std::wstring fitted =
          FitWithEndEllipsis(line.text, width, [&](const std::wstring& candidate) {
            return static_cast<double>(measure(shortened(candidate)));
          });
      static_cast<BidiLine&>(line) = shortened(fitted);
      line.width = measure(line);
    }
  }
  // A right-to-left paragraph aligned left: its widest line decides where
  // the others end.
  std::vector<int32_t> block(paragraph, 0);
  for (size_t i = 0; i < placed.size(); ++i)
    block[paragraph_of[i]] = std::max(block[paragraph_of[i]], placed[i].width);

  const InkOverhang overhang =
      BlockInkOverhang(std::vector<BidiLine>(placed.begin(), placed.end()), line_height, ink);
  const int32_t height =
      overhang.above + static_cast<int32_t>(placed.size()) * line_height + overhang.below;
  int32_t y = AlignedTextTop(rect, height, dt_flags) + overhang.above;
  for (size_t i = 0; i < placed.size(); ++i) {
    PlacedLine& line = placed[i];
    if (dt_flags & DT_CENTER)
      line.x = rect.left + (width - line.width) / 2;
    else if (dt_flags & DT_RIGHT)
      line.x = rect.right - line.width;
    else if (line.rtl)
      line.x = rect.left + block[paragraph_of[i]] - line.width;
    else
      line.x = rect.left;
    line.y = y;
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

HFONT PlainFont(HFONT font) {
  return FontTwin(font, NONANTIALIASED_QUALITY);
}

std::vector<PlacedLine> LayoutShapedText(const std::wstring& text,
                                         HFONT smooth,
                                         const Rect& rect,
                                         uint32_t dt_flags,
                                         bool line_limit,
                                         int32_t spacing,
                                         int32_t* line_height) {
  ScopedSelect measuring(MeasuringDc(), smooth);
  *line_height = LineHeight(MeasuringDc());
  MeasuredLines shaped(spacing);
  return LayoutTextLines(text, rect, dt_flags, line_limit, *line_height, shaped.Width(),
                         shaped.Advances(), shaped.Ink());
}

namespace {

// The inks of the texts drawn so far. A window's texts take a few hundred
// KiB of ink; 4 MiB holds several windows' worth, and a stream of new texts
// (a download's progress) only cycles it.
TextInkCache& Inks() {
  static TextInkCache inks(4u << 20);
  return inks;
}

uint64_t g_drawn_texts = 0;

// Everything the ink of `text` drawn in `area` of the target depends on:
// the font as GDI selects it (`smooth`), the text's colour, flags, line
// limit, the rectangle's size, where the area lies in it and the text.
// Where the rectangle lies in the target does not matter: the layout and
// the glyphs move with it by whole pixels.
std::string InkKey(HFONT smooth,
                   const Rect& rect,
                   const Rect& area,
                   const std::wstring& text,
                   uint32_t dt_flags,
                   bool line_limit,
                   uint32_t argb) {
  std::string key;
  {
    ScopedSelect measuring(MeasuringDc(), smooth);
    key = SelectedFontKey(MeasuringDc());
  }
  const int32_t fields[] = {rect.Width(),          rect.Height(),         area.left - rect.left,
                            area.top - rect.top,   area.Width(),          area.Height(),
                            static_cast<int32_t>(dt_flags), line_limit ? 1 : 0,
                            static_cast<int32_t>(argb)};
  key.append(reinterpret_cast<const char*>(fields), sizeof(fields));
  key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  return key;
}

// Lays `text` out in `rect` and draws it white on black into a scratch
// covering `area` (the target's logical coordinates), then turns that
// coverage into premultiplied ink of `argb`. Nothing (an empty ink) when
// the system gives no scratch.
TextInk DrawInk(HDC target,
                const Rect& rect,
                const Rect& area,
                const std::wstring& text,
                HFONT smooth,
                uint32_t dt_flags,
                bool line_limit,
                uint32_t argb) {
  TextInk ink;
  ++g_drawn_texts;
  int32_t line_height = 0;
  const std::vector<PlacedLine> lines =
      LayoutShapedText(text, smooth, rect, dt_flags, line_limit, 0, &line_height);
  ScopedMemoryDc scratch(::CreateCompatibleDC(target));
  if (!scratch)
    return ink;
  void* bits = nullptr;
  ScopedGdiBitmap mask = MakeTopDownDib(scratch.get(), area.Width(), area.Height(), &bits);
  if (!mask || !bits)
    return ink;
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
                     *ShapeLine(scratch.get(), line.text, line.runs, 0));
    }
    ::SetWindowOrgEx(scratch.get(), 0, 0, nullptr);
    ::GdiFlush();
  }
  ink.width = area.Width();
  ink.height = area.Height();
  ink.pixels.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    const uint8_t coverage = MaskCoverage(static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                          static_cast<uint8_t>(p >> 16));
    ink.pixels[i] = coverage ? TextInkPixel(coverage, argb) : 0u;
    ink.any = ink.any || coverage;
  }
  return ink;
}

// A 32-bit DIB in a DC of its own that inks are copied into to be blended,
// kept for the process and grown as inks need: making and freeing a DIB for
// every text cost more than drawing the text. A DIB larger than
// kKeptPixels serves the one ink that needed it and is made anew after.
class BlendScratch {
 public:
  static constexpr int64_t kKeptPixels = 1 << 20;

  // The DC holding a DIB with `ink` in its top-left corner; null when the
  // system gives none.
  HDC Hold(HDC target, const TextInk& ink) {
    if (!dc_)
      dc_.reset(::CreateCompatibleDC(target));
    if (!dc_)
      return nullptr;
    if (oversized_ || ink.width > width_ || ink.height > height_) {
      int32_t width = std::max(ink.width, oversized_ ? 0 : width_);
      int32_t height = std::max(ink.height, oversized_ ? 0 : height_);
      oversized_ = static_cast<int64_t>(width) * height > kKeptPixels;
      if (oversized_) {
        width = ink.width;
        height = ink.height;
      }
      selected_.reset();
      bitmap_.reset();
      width_ = height_ = 0;
      void* bits = nullptr;
      bitmap_ = MakeTopDownDib(dc_.get(), width, height, &bits);
      if (!bitmap_ || !bits)
        return nullptr;
      selected_ = std::make_unique<ScopedSelect>(dc_.get(), bitmap_.get());
      bits_ = static_cast<uint32_t*>(bits);
      width_ = width;
      height_ = height;
    }
    ::GdiFlush();
    for (int32_t row = 0; row < ink.height; ++row) {
      const auto from = ink.pixels.begin() + static_cast<ptrdiff_t>(row) * ink.width;
      std::copy(from, from + ink.width, bits_ + static_cast<ptrdiff_t>(row) * width_);
    }
    return dc_.get();
  }

 private:
  ScopedMemoryDc dc_;
  ScopedGdiBitmap bitmap_;
  std::unique_ptr<ScopedSelect> selected_;  // bitmap_ in dc_
  uint32_t* bits_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool oversized_ = false;
};

BlendScratch& Scratch() {
  static BlendScratch scratch;
  return scratch;
}

}  // namespace

uint64_t FreshlyDrawnTextCount() {
  return g_drawn_texts;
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

  // A glyph recorder hears of every line drawn: nothing is taken from
  // kept ink while one listens.
  const bool keep = !HasGlyphRecorder();
  std::string key;
  const TextInk* ink = nullptr;
  if (keep) {
    key = InkKey(smooth, rect, area, text, dt_flags, line_limit, argb);
    ink = Inks().Find(key);
  }
  TextInk drawn;
  if (!ink) {
    drawn = DrawInk(target, rect, area, text, smooth, dt_flags, line_limit, argb);
    if (drawn.pixels.empty())
      return;
    if (keep)
      Inks().Insert(std::move(key), drawn);
    ink = &drawn;
  }
  if (!ink->any)
    return;
  HDC source = Scratch().Hold(target, *ink);
  if (!source)
    return;
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(target, area.left, area.top, area.Width(), area.Height(), source, 0, 0,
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
  ScopedSelect measuring(MeasuringDc(), smooth);
  MeasuredLines shaped(spacing);
  const LineMeasure measure = shaped.Width();
  const std::vector<BidiLine> lines =
      WrappedLines(text, width, (dt_flags & DT_SINGLELINE) != 0, measure, shaped.Advances());
  int32_t widest = 0;
  for (const BidiLine& line : lines)
    widest = std::max(widest, measure(line));
  // A bounded line reports no more than the width it has.
  if (width >= 0)
    widest = std::min(widest, width);
  const InkOverhang overhang = BlockInkOverhang(lines, LineHeight(MeasuringDc()), shaped.Ink());
  // The row the bounds add below the lines holds a pixel of the ink.
  const int32_t ink_room = std::max(0, overhang.above + overhang.below - 1);
  const int32_t height =
      static_cast<int32_t>(lines.size()) * LineHeight(MeasuringDc()) + ink_room;
  return Rect(0, 0, widest + 1, height + 1);
}

}  // namespace ui
