#include "ui/render/unicode_bidi.h"

#include <unicode/ubidi.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace ui {
namespace {

static_assert(sizeof(wchar_t) == sizeof(UChar), "UTF-16 text is handed to ICU as it is");

const UChar* Units(const std::wstring& text) {
  return reinterpret_cast<const UChar*>(text.data());
}

struct BidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};
using BidiHandle = std::unique_ptr<UBiDi, BidiCloser>;

}  // namespace

struct BidiParagraph::State {
  std::wstring text;
  // The text as ICU reads it: every paragraph separator a tab (below).
  std::wstring analysed;
  BidiHandle paragraph;
};

namespace {

// A paragraph separator left inside the text (a lone carriage return, which
// a language file can hold, U+001C-U+001E, U+0085, U+2029, or a line feed a
// single-line caller did not cut at) would make ICU split it into
// paragraphs of their own, and a line that crosses one cannot be ordered:
// it came out as one run in the paragraph's direction, a Latin word in
// Arabic text drawn backwards. Read as a segment separator (a tab) it stays
// inside the one paragraph and still goes back to the paragraph's level.
std::wstring WithoutParagraphSeparators(const std::wstring& text) {
  std::wstring analysed = text;
  for (wchar_t& c : analysed) {
    if (c == L'\n' || c == L'\r' || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2029)
      c = L'\t';
  }
  return analysed;
}

}  // namespace

BidiParagraph::BidiParagraph(const std::wstring& text, ParagraphDirection direction)
    : state_(std::make_unique<State>()) {
  state_->text = text;
  state_->analysed = WithoutParagraphSeparators(text);
  const std::wstring& own = state_->analysed;
  if (own.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return;
  UBiDiLevel level = UBIDI_DEFAULT_LTR;
  switch (direction) {
    case ParagraphDirection::kLeftToRightFallback: level = UBIDI_DEFAULT_LTR; break;
    case ParagraphDirection::kRightToLeftFallback: level = UBIDI_DEFAULT_RTL; break;
    case ParagraphDirection::kLeftToRight: level = 0; break;
    case ParagraphDirection::kRightToLeft: level = 1; break;
  }
  base_level_ = (direction == ParagraphDirection::kRightToLeftFallback ||
                 direction == ParagraphDirection::kRightToLeft) ? 1 : 0;
  UErrorCode status = U_ZERO_ERROR;
  BidiHandle bidi(ubidi_open());
  if (!bidi)
    return;
  // ICU keeps a pointer to the text: it is the state's own copy.
  ubidi_setPara(bidi.get(), Units(own), static_cast<int32_t>(own.size()), level, nullptr,
                &status);
  if (U_FAILURE(status))
    return;
  base_level_ = ubidi_getParaLevel(bidi.get());
  state_->paragraph = std::move(bidi);
}

BidiParagraph::~BidiParagraph() = default;
BidiParagraph::BidiParagraph(BidiParagraph&& other) noexcept = default;
BidiParagraph& BidiParagraph::operator=(BidiParagraph&& other) noexcept = default;

bool BidiParagraph::ok() const {
  return state_ && state_->paragraph;
}

const std::wstring& BidiParagraph::text() const {
  static const std::wstring kNone;
  return state_ ? state_->text : kNone;
}

namespace {

// The line [start, end) of `paragraph` as ICU's line object, or null.
BidiHandle LineOf(UBiDi* paragraph, size_t start, size_t end) {
  if (!paragraph || start >= end)
    return nullptr;
  BidiHandle line(ubidi_open());
  if (!line)
    return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  ubidi_setLine(paragraph, static_cast<int32_t>(start), static_cast<int32_t>(end), line.get(),
                &status);
  if (U_FAILURE(status))
    return nullptr;
  return line;
}

}  // namespace

std::vector<BidiRun> BidiParagraph::VisualRuns(size_t start, size_t end) const {
  std::vector<BidiRun> runs;
  end = std::min(end, text().size());
  if (start >= end)
    return runs;
  BidiHandle line = LineOf(ok() ? state_->paragraph.get() : nullptr, start, end);
  if (!line) {
    runs.push_back(BidiRun{start, end - start, base_level_});
    return runs;
  }
  UErrorCode status = U_ZERO_ERROR;
  const int32_t count = ubidi_countRuns(line.get(), &status);
  if (U_FAILURE(status)) {
    runs.push_back(BidiRun{start, end - start, base_level_});
    return runs;
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t logical = 0;
    int32_t length = 0;
    ubidi_getVisualRun(line.get(), i, &logical, &length);
    runs.push_back(BidiRun{start + static_cast<size_t>(logical), static_cast<size_t>(length),
                           ubidi_getLevelAt(line.get(), logical)});
  }
  return runs;
}

BidiLine BidiParagraph::Line(size_t start, size_t end) const {
  BidiLine line;
  end = std::min(end, text().size());
  if (start >= end)
    return line;
  line.text = text().substr(start, end - start);
  line.runs = VisualRuns(start, end);
  for (BidiRun& run : line.runs)
    run.start -= start;
  return line;
}

std::vector<int> BidiParagraph::LineLevels(size_t start, size_t end) const {
  std::vector<int> levels;
  end = std::min(end, text().size());
  if (start >= end)
    return levels;
  BidiHandle line = LineOf(ok() ? state_->paragraph.get() : nullptr, start, end);
  UErrorCode status = U_ZERO_ERROR;
  const UBiDiLevel* resolved = line ? ubidi_getLevels(line.get(), &status) : nullptr;
  if (!resolved || U_FAILURE(status))
    return std::vector<int>(end - start, base_level_);
  levels.assign(resolved, resolved + (end - start));
  return levels;
}

std::vector<size_t> BidiParagraph::VisualOrder(size_t start, size_t end) const {
  std::vector<size_t> order;
  for (const BidiRun& run : VisualRuns(start, end)) {
    for (size_t i = 0; i < run.length; ++i)
      order.push_back(run.RightToLeft() ? run.start + run.length - 1 - i : run.start + i);
  }
  return order;
}

bool FirstStrongIsRightToLeft(const std::wstring& text) {
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return false;
  return ubidi_getBaseDirection(Units(text), static_cast<int32_t>(text.size())) == UBIDI_RTL;
}

}  // namespace ui
