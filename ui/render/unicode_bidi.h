// Text in reading order by the Unicode Bidirectional Algorithm, as ICU's
// ubidi implements it: a paragraph's direction comes from its first strong
// letter (or the caller's fallback when it has none), the embedding levels
// are resolved for the whole paragraph, and each line cut from it is then
// reordered on its own (trailing whitespace back to the paragraph's level,
// then every sequence at or above a level reversed). A number inside
// right-to-left text keeps its digits and separators in reading order.
//
// A BidiParagraph owns its ICU object and a copy of the text; plain data in,
// plain data out, any thread (one object used by one thread at a time).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

// The direction a paragraph takes when it has no strong letter of its own,
// or the one it is given outright.
enum class ParagraphDirection { kLeftToRightFallback, kRightToLeftFallback, kLeftToRight, kRightToLeft };

// A run of one line in visual order: the code units [start, start + length)
// of the paragraph, at embedding `level` (odd reads right to left).
struct BidiRun {
  size_t start = 0;
  size_t length = 0;
  int level = 0;
  bool RightToLeft() const { return (level & 1) != 0; }
};

// A line as it is measured and drawn: its text and its runs in visual order
// (offsets into the line), resolved with the levels of the paragraph it was
// cut from. A line without runs reads as a paragraph of its own.
struct BidiLine {
  std::wstring text;
  std::vector<BidiRun> runs;
};

class BidiParagraph {
 public:
  BidiParagraph(const std::wstring& text, ParagraphDirection direction);
  ~BidiParagraph();
  BidiParagraph(BidiParagraph&&) noexcept;
  BidiParagraph& operator=(BidiParagraph&&) noexcept;

  // False when ICU refused the text (it is then read as one left-to-right
  // run at level 0).
  bool ok() const;
  bool RightToLeft() const { return (base_level_ & 1) != 0; }
  int BaseLevel() const { return base_level_; }
  const std::wstring& text() const;

  // The runs of the line [start, end) of the paragraph in the order they
  // are drawn from left to right; offsets are the paragraph's.
  std::vector<BidiRun> VisualRuns(size_t start, size_t end) const;

  // The line [start, end) of the paragraph with its visual runs, offsets
  // the line's own: what wrapping measures a candidate line as and what
  // drawing shapes a placed line with, so the two take the same runs.
  BidiLine Line(size_t start, size_t end) const;

  // The level of every code unit of the line [start, end), trailing
  // whitespace already at the paragraph's level.
  std::vector<int> LineLevels(size_t start, size_t end) const;

  // The code units of the line [start, end) in visual order, as paragraph
  // offsets.
  std::vector<size_t> VisualOrder(size_t start, size_t end) const;

 private:
  // The text and ICU's object, which points into it, kept on the heap so a
  // move leaves them together.
  struct State;
  int base_level_ = 0;  // the fallback's until ICU resolves it
  std::unique_ptr<State> state_;
};

// Whether `text`'s first strong letter reads right to left (false without
// any).
bool FirstStrongIsRightToLeft(const std::wstring& text);

}  // namespace ui
