// A skin XML document parsed in place, in one pass, into a flat table of
// elements; `MarkupNode` is a light cursor over one element of that table.
//
// The parser is deliberately small: no DTD, no namespaces, no CDATA, only
// double-quoted attribute values, the five predefined entities; comments and
// processing instructions are skipped. Names and values are never copied:
// parsing writes terminators into the document's own text and every name and
// value is read from there afterwards.
//
// Any input is safe: every failure returns false, leaves the document empty
// and records a fixed message and a short excerpt of the text at the failure
// point. Elements nest at most kMaxMarkupNesting levels deep, so a hostile
// file cannot exhaust the stack (the bounds are in skin_limits.h).
//
// A document owns its text and element table; a node points into its
// document and is valid while that document stays loaded. Thread 0 only (the
// markup builder), no lock.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "ui/core/skin_limits.h"

namespace ui {

// Failure texts, in the order the parser can reach them.
extern const wchar_t kMarkupErrorOpeningFile[];
extern const wchar_t kMarkupErrorFileEmpty[];
extern const wchar_t kMarkupErrorFileTooLarge[];
extern const wchar_t kMarkupErrorReadingFile[];
extern const wchar_t kMarkupErrorExpectedStartTag[];
extern const wchar_t kMarkupErrorElementName[];
extern const wchar_t kMarkupErrorAttributes[];
extern const wchar_t kMarkupErrorExpectedAttributeValue[];
extern const wchar_t kMarkupErrorAttributeString[];
extern const wchar_t kMarkupErrorStartTagClosing[];
extern const wchar_t kMarkupErrorExpectedEndTag[];
extern const wchar_t kMarkupErrorUnmatchedClosingTag[];
extern const wchar_t kMarkupErrorNestingTooDeep[];
extern const wchar_t kMarkupErrorNotUtf8[];

// One element of the table: offsets into the text and indexes into the table.
struct MarkupElement {
  uint32_t start;   // the element's name, terminated in place
  uint32_t child;   // first child, 0 = none
  uint32_t next;    // next sibling, 0 = none
  uint32_t parent;  // 0 = top level
  // With content: just after the start tag's '>'. Empty element ("/>"): the
  // '/'. Attributes lie between the name and this offset.
  uint32_t data;
};

class MarkupDocument;

class MarkupNode {
 public:
  MarkupNode() = default;
  MarkupNode(MarkupDocument* owner, int element);

  bool IsValid() const { return owner_ != nullptr && element_ > 0; }
  int element() const { return element_; }

  // Empty strings for an invalid node.
  const wchar_t* GetName() const;
  MarkupNode GetChild() const;
  MarkupNode GetSibling() const;

  int GetAttributeCount();
  // Empty when `index` is at or beyond the count.
  const wchar_t* GetAttributeName(int index);
  const wchar_t* GetAttributeValue(int index);

 private:
  // Finds the element's attribute names and values in the parsed text; runs
  // once an attribute is asked for and none were found yet.
  void MapAttributes();

  MarkupDocument* owner_ = nullptr;
  int element_ = 0;
  int attribute_count_ = 0;
  struct Attribute {
    uint32_t name;
    uint32_t value;
  };
  Attribute attributes_[kMaxMarkupAttributes] = {};
};

class MarkupDocument {
 public:
  MarkupDocument() = default;
  MarkupDocument(const MarkupDocument&) = delete;
  MarkupDocument& operator=(const MarkupDocument&) = delete;

  // Parses a copy of the NUL-terminated `text`. On failure the document is
  // empty and the error is recorded.
  bool LoadFromMemory(const wchar_t* text);
  // Parses `size` bytes of UTF-8 (a leading byte-order mark is skipped).
  // Text holding a zero byte or a byte sequence that is not UTF-8 is
  // malformed: a damaged file must not be read as a shorter or different one.
  bool LoadFromUtf8(const char* bytes, size_t size);
  // Reads a UTF-8 file as LoadFromUtf8 takes it and parses it. A relative
  // `path` is taken below the framework's resource root.
  bool LoadFromFile(const std::wstring& path);
  void Release();

  // The document's root element; invalid when nothing is loaded.
  MarkupNode GetRoot();

  // Entries in use, including the reserved index 0 (0 when empty).
  uint32_t element_count() const { return static_cast<uint32_t>(elements_.size()); }
  const MarkupElement& element(uint32_t index) const { return elements_[index]; }
  const wchar_t* text() const { return text_.data(); }
  uint32_t text_length() const { return static_cast<uint32_t>(text_.size()); }
  // The size of what was parsed: its bytes for UTF-8, its characters for
  // text given in memory; 0 when nothing is loaded.
  size_t source_size() const { return source_size_; }

  // At most 99 characters; empty after a successful parse.
  const std::wstring& error_message() const { return error_message_; }
  // Up to 49 characters of the text where the parse failed.
  const std::wstring& error_location() const { return error_location_; }

  // When false, a run of whitespace inside data collapses to its first blank.
  void set_preserve_whitespace(bool preserve) { preserve_whitespace_ = preserve; }

 private:
  bool Parse();
  bool ParseLevel(wchar_t*& pos, uint32_t parent, int level);
  bool ParseAttributes(wchar_t*& pos);
  // Decodes data towards its own start up to `end` (or the end of text);
  // `dest` ends where the decoded data ends.
  void ParseData(wchar_t*& pos, wchar_t*& dest, wchar_t end);
  uint32_t ReserveElement();
  bool Failed(const wchar_t* message, const wchar_t* at);
  uint32_t OffsetOf(const wchar_t* pos) const { return static_cast<uint32_t>(pos - text_.data()); }

  // The document text with its terminator; text_.size() counts the
  // terminator too.
  std::vector<wchar_t> text_;
  std::vector<MarkupElement> elements_;
  std::wstring error_message_;
  std::wstring error_location_;
  bool preserve_whitespace_ = true;
  size_t source_size_ = 0;
};

}  // namespace ui
