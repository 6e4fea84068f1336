/*
 * Turns skin XML into a table of elements that refer to their text by offset, then reads names,
 * links and attributes back through nodes. Each load ends with a terminated wide copy in text_,
 * which Parse walks once: ParseLevel handles one run of siblings, recurses for children and calls
 * ParseAttributes and ParseData, which overwrite delimiters as they go. MapAttributes later finds
 * the attributes by those very overwrites, so the writers and this reader must change together. A
 * parse failure goes through Failed, which copies its excerpt before the loader releases the text.
 */
#include "ui/markup/markup_document.h"

#include <windows.h>

#include <shlwapi.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>

#include "base/scoped_win_handle.h"
#include "ui/core/ui_globals.h"

namespace ui {

// A const at namespace scope is private to its file by default; the extern declarations in the
// header give these texts external linkage, so the header must be included above.
const wchar_t kMarkupErrorOpeningFile[] = L"Error opening file";
const wchar_t kMarkupErrorFileEmpty[] = L"File is empty";
const wchar_t kMarkupErrorFileTooLarge[] = L"File too large";
const wchar_t kMarkupErrorReadingFile[] = L"Could not read file";
const wchar_t kMarkupErrorExpectedStartTag[] = L"Expected start tag";
const wchar_t kMarkupErrorElementName[] = L"Error parsing element name";
const wchar_t kMarkupErrorAttributes[] = L"Error while parsing attributes";
const wchar_t kMarkupErrorExpectedAttributeValue[] = L"Expected attribute value";
const wchar_t kMarkupErrorAttributeString[] = L"Error while parsing attribute string";
const wchar_t kMarkupErrorStartTagClosing[] = L"Expected start-tag closing";
const wchar_t kMarkupErrorExpectedEndTag[] = L"Expected end-tag start";
const wchar_t kMarkupErrorUnmatchedClosingTag[] = L"Unmatched closing tag";
const wchar_t kMarkupErrorNestingTooDeep[] = L"Elements nested too deeply";
const wchar_t kMarkupErrorNotUtf8[] = L"Text is not UTF-8";

namespace {

constexpr size_t kMaxErrorMessage = 99;
constexpr size_t kMaxErrorLocation = 49;

// Every unit up to a blank counts as whitespace, except the terminator.
bool IsWhitespace(wchar_t c) {
  return c != L'\0' && c <= L' ';
}

void SkipWhitespace(wchar_t*& pos) {
  while (IsWhitespace(*pos))
    ++pos;
}

// The mutable overload cannot serve a const cursor, because a reference to wchar_t* does not bind
// to a const wchar_t*; MapAttributes needs this one.
void SkipWhitespace(const wchar_t*& pos) {
  while (IsWhitespace(*pos))
    ++pos;
}

// Hyphen and dot are not name characters, so an attribute written data-x="1" stops at the hyphen
// and fails the parse.
bool IsNameChar(wchar_t c) {
  return c == L'_' || c == L':' || iswalnum(c);
}

void SkipIdentifier(wchar_t*& pos) {
  while (*pos != L'\0' && IsNameChar(*pos))
    ++pos;
}

bool StartsWith(const wchar_t* pos, const wchar_t* prefix) {
  // A text shorter than the prefix mismatches at its own terminator, so nothing beyond it is read.
  for (; *prefix != L'\0'; ++pos, ++prefix) {
    if (*pos != *prefix)
      return false;
  }
  return true;
}

// The character an entity after an ampersand stands for, and how many units
// it covers after the ampersand; 0 when it is none of the five.
size_t DecodeEntity(const wchar_t* after_ampersand, wchar_t* decoded) {
  // The names include the semicolon: "&lt" without one is not decoded, and neither is a numeric
  // reference such as "&#65;".
  static const struct {
    const wchar_t* name;
    wchar_t character;
  } kEntities[] = {
      {L"amp;", L'&'}, {L"lt;", L'<'}, {L"gt;", L'>'}, {L"quot;", L'"'}, {L"apos;", L'\''},
  };
  for (const auto& entity : kEntities) {
    if (StartsWith(after_ampersand, entity.name)) {
      *decoded = entity.character;
      return wcslen(entity.name);
    }
  }
  return 0;
}

// Units of the character at `pos`: two for a surrogate pair, else one.
size_t CharacterUnits(const wchar_t* pos) {
  // Reading pos[1] stays in bounds: the first test has shown pos[0] is not the terminator, so at
  // worst pos[1] is.
  if (pos[0] >= 0xD800 && pos[0] <= 0xDBFF && pos[1] >= 0xDC00 && pos[1] <= 0xDFFF)
    return 2;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// MarkupDocument

bool MarkupDocument::LoadFromMemory(const wchar_t* text) {
  Release();
  if (text == nullptr)
    text = L"";
  const size_t length = wcslen(text);
  // The extra unit copies the terminator, which every scan in the parser relies on to stop.
  text_.assign(text, text + length + 1);
  if (Parse()) {
    source_size_ = length;
    return true;
  }
  Release();
  return false;
}

bool MarkupDocument::LoadFromFile(const std::wstring& path) {
  Release();
  error_message_.clear();
  error_location_.clear();
  // A UNC or device path, or one outside the resource root, is never opened.
  if (!UiGlobals::IsSkinFileAllowed(path))
    return Failed(kMarkupErrorOpeningFile, nullptr);
  std::wstring file_name = path;
  // The two parts are joined as they stand; no separator is added here.
  if (::PathIsRelativeW(path.c_str()))
    file_name = UiGlobals::GetResourcePath() + path;

  std::string bytes;
  {
    pbase::ScopedWinHandle file(::CreateFileW(file_name.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                              nullptr));
    if (!file.IsValid())
      return Failed(kMarkupErrorOpeningFile, nullptr);
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(file.Get(), &size))
      return Failed(kMarkupErrorReadingFile, nullptr);
    if (size.QuadPart == 0)
      return Failed(kMarkupErrorFileEmpty, nullptr);
    // Checked before the buffer is sized, so an oversized file costs no allocation.
    if (size.QuadPart < 0 || size.QuadPart > kMaxMarkupFileSize)
      return Failed(kMarkupErrorFileTooLarge, nullptr);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // A short read counts as a failure, so a truncated file is never parsed as if it were whole.
    if (!::ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size()) {
      return Failed(kMarkupErrorReadingFile, nullptr);
    }
  }

  return LoadFromUtf8(bytes.data(), bytes.size());
}

bool MarkupDocument::LoadFromUtf8(const char* bytes, size_t size) {
  Release();
  error_message_.clear();
  error_location_.clear();
  if (size > kMaxMarkupFileSize)
    return Failed(kMarkupErrorFileTooLarge, nullptr);
  if (size > 2 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
    bytes += 3;
    size -= 3;
  }
  // The parser takes a zero unit as the end of the text, so one inside the file would silently cut
  // off the rest.
  if (std::memchr(bytes, '\0', size) != nullptr)
    return Failed(kMarkupErrorNotUtf8, nullptr);
  const int narrow_length = static_cast<int>(size);
  // The first call only measures. Empty input bypasses it because MultiByteToWideChar fails on a
  // zero length; a file holding just the byte-order mark thus becomes an empty text, which parses
  // but has no root.
  const int wide_length =
      narrow_length == 0 ? 0
                         : ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes,
                                                 narrow_length, nullptr, 0);
  if (narrow_length > 0 && wide_length <= 0)
    return Failed(kMarkupErrorNotUtf8, nullptr);
  text_.assign(static_cast<size_t>(wide_length) + 1, L'\0');
  if (wide_length > 0 &&
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, narrow_length, text_.data(),
                            wide_length) != wide_length) {
    Release();
    return Failed(kMarkupErrorNotUtf8, nullptr);
  }
  if (Parse()) {
    // Counts the bytes after a skipped byte-order mark, since size was reduced above.
    source_size_ = size;
    return true;
  }
  Release();
  return false;
}

void MarkupDocument::Release() {
  // Swapping with an empty vector frees the memory, which clear() would keep. The error texts are
  // left alone, so they survive the release that follows a failed parse.
  std::vector<wchar_t>().swap(text_);
  std::vector<MarkupElement>().swap(elements_);
  source_size_ = 0;
}

MarkupNode MarkupDocument::GetRoot() {
  // Entry 0 is the reserved one, so a text of blanks or comments alone leaves a size of 1 and no
  // root.
  if (elements_.size() < 2)
    return MarkupNode();
  return MarkupNode(this, 1);
}

bool MarkupDocument::Parse() {
  elements_.clear();
  // Takes index 0 out of use, so that 0 can mean "none" in the child, next and parent links.
  ReserveElement();
  error_message_.clear();
  error_location_.clear();
  wchar_t* pos = text_.data();
  // Parsing rewrites text_, so it can run only once on a freshly filled text.
  return ParseLevel(pos, 0, 1);
}

uint32_t MarkupDocument::ReserveElement() {
  // Geometric growth with a generous first step: 500, 1250, 2375, ...
  if (elements_.size() == elements_.capacity()) {
    const size_t capacity = elements_.empty() ? 0 : elements_.capacity();
    elements_.reserve(capacity + capacity / 2 + 500);
  }
  // Callers get an index rather than a reference because growth moves the table.
  elements_.push_back(MarkupElement{0, 0, 0, 0, 0});
  return static_cast<uint32_t>(elements_.size() - 1);
}

bool MarkupDocument::ParseLevel(wchar_t*& pos, uint32_t parent, int level) {
  // The loop tests for the end before it skips blanks, so blanks ahead of the end must already be
  // gone; otherwise a blank text would fail for want of a start tag.
  SkipWhitespace(pos);
  uint32_t previous = 0;
  // True for the top level and for the children of the first element. "<A><B>" is therefore
  // accepted, while "<A><B><C>" fails because C has parent 2.
  const bool may_end = parent <= 1;
  for (;;) {
    if (*pos == L'\0' && may_end)
      return true;
    SkipWhitespace(pos);
    // Text is accepted only before an element's first child; anything but blanks or comments
    // between or after children fails here.
    if (*pos != L'<')
      return Failed(kMarkupErrorExpectedStartTag, pos);
    // Leaves pos on the end tag, which the caller matches against its own element's name.
    if (pos[1] == L'/')
      return true;
    *pos++ = L'\0';
    SkipWhitespace(pos);

    if (*pos == L'!' || *pos == L'?') {
      // Comments and the XML declaration make no element.
      const wchar_t* close = *pos == L'!' ? L"->" : L"?>";
      while (*pos != L'\0' && !StartsWith(pos, close))
        ++pos;
      // An unclosed comment leaves pos on the terminator, and the checks at the top of the loop
      // decide: success where the level may end, else a missing start tag.
      if (*pos != L'\0') {
        pos += 2;
        SkipWhitespace(pos);
      }
      continue;
    }

    // Deeper levels would only recurse further: refuse them before they cost
    // stack.
    if (level > kMaxMarkupNesting)
      return Failed(kMarkupErrorNestingTooDeep, pos);

    const uint32_t index = ReserveElement();
    {
      // This reference must not outlive the block: parsing children can reallocate the table, so
      // later writes go through the index again.
      MarkupElement& element = elements_[index];
      element.start = OffsetOf(pos);
      element.parent = parent;
    }
    // The first element of a level hangs from its parent and later ones from their predecessor. At
    // the top level the first has no link and is found as entry 1.
    if (previous != 0)
      elements_[previous].next = index;
    else if (parent > 0)
      elements_[parent].child = index;

    wchar_t* name = pos;
    SkipIdentifier(pos);
    const size_t name_length = static_cast<size_t>(pos - name);
    if (*pos == L'\0')
      return Failed(kMarkupErrorElementName, pos);
    // The name cannot be terminated yet: in "<A>" the unit after it is the '>' that still has to
    // be recognised.
    wchar_t* name_end = pos;
    if (!ParseAttributes(pos))
      return false;
    SkipWhitespace(pos);

    if (pos[0] == L'/' && pos[1] == L'>') {
      elements_[index].data = OffsetOf(pos);
      *pos = L'\0';
      pos += 2;
    } else {
      if (*pos != L'>')
        return Failed(kMarkupErrorStartTagClosing, pos);
      ++pos;
      elements_[index].data = OffsetOf(pos);
      wchar_t* dest = pos;
      ParseData(pos, dest, L'<');
      if (*pos == L'\0') {
        // A missing end tag is forgiven at the end of the text for the top two
        // levels.
        if (!may_end)
          return Failed(kMarkupErrorExpectedEndTag, pos);
        *name_end = L'\0';
        return true;
      }
      if (*pos != L'<')
        return Failed(kMarkupErrorExpectedEndTag, pos);
      if (pos[1] != L'/' && !ParseLevel(pos, index, level + 1))
        return false;
      // After children, pos is either on an end tag or at the end of the text; in the latter case
      // the missing end tag is forgiven. The first write below ends this element's text where its
      // decoded data stopped, before any child.
      if (pos[0] == L'<' && pos[1] == L'/') {
        *dest = L'\0';
        *pos = L'\0';
        pos += 2;
        SkipWhitespace(pos);
        // The comparison covers only the start tag's length, so "</Abc>" passes it for "<Ab>" and
        // is then refused because 'c' is not '>'.
        if (wcsncmp(pos, name, name_length) != 0)
          return Failed(kMarkupErrorUnmatchedClosingTag, pos);
        pos += name_length;
        SkipWhitespace(pos);
        if (*pos != L'>')
          return Failed(kMarkupErrorUnmatchedClosingTag, *pos != L'\0' ? pos + 1 : pos);
        ++pos;
      }
    }

    *name_end = L'\0';
    SkipWhitespace(pos);
    previous = index;
  }
}

bool MarkupDocument::ParseAttributes(wchar_t*& pos) {
  if (*pos == L'>')
    return true;
  // "<A/>" closes the element: the '/' must survive for the caller to see it.
  if (pos[0] == L'/' && pos[1] == L'>')
    return true;
  *pos++ = L'\0';
  SkipWhitespace(pos);
  for (;;) {
    // A lone '/' or the end of the text also returns true; the caller then fails because neither
    // "/>" nor '>' follows.
    if (*pos == L'\0' || *pos == L'/' || *pos == L'>')
      return true;
    wchar_t* name_end = pos;
    SkipIdentifier(name_end);
    pos = name_end;
    SkipWhitespace(pos);
    // The '=' then becomes a blank so that MapAttributes can skip from name to quote. The name's
    // terminator must be written second: in x="1" both writes hit the same unit, and the
    // terminator has to win.
    if (*pos != L'=')
      return Failed(kMarkupErrorAttributes, pos);
    *pos = L' ';
    *name_end = L'\0';
    ++pos;
    SkipWhitespace(pos);
    if (*pos != L'"')
      return Failed(kMarkupErrorExpectedAttributeValue, *pos != L'\0' ? pos + 1 : pos);
    ++pos;
    wchar_t* dest = pos;
    ParseData(pos, dest, L'"');
    if (*pos == L'\0')
      return Failed(kMarkupErrorAttributeString, pos);
    *dest = L'\0';
    // A value shortened by decoding leaves its closing quote behind the terminator, where
    // MapAttributes would take it for the start of a name. With equal pointers the terminator has
    // already replaced the quote.
    if (pos > dest)
      *pos = L' ';
    ++pos;
    SkipWhitespace(pos);
  }
}

void MarkupDocument::ParseData(wchar_t*& pos, wchar_t*& dest, wchar_t end) {
  // dest never overtakes pos, since decoding only shortens: "a&lt;b" is read over six units and
  // written over three.
  while (*pos != L'\0' && *pos != end) {
    if (*pos == L'&') {
      while (*pos == L'&') {
        wchar_t decoded = L'&';
        // An unknown entity consumes nothing, so its ampersand stays as text. Output is not
        // scanned again: "&amp;lt;" gives "&lt;", not '<'.
        const size_t consumed = DecodeEntity(pos + 1, &decoded);
        *dest++ = decoded;
        pos += 1 + consumed;
      }
      if (*pos == end)
        break;
      continue;
    }
    if (*pos == L' ') {
      *dest++ = *pos++;
      // Collapsing starts at a blank and swallows the tabs and line breaks after it.
      if (!preserve_whitespace_)
        SkipWhitespace(pos);
      continue;
    }
    const size_t units = CharacterUnits(pos);
    for (size_t i = 0; i < units; ++i)
      *dest++ = *pos++;
  }
  // The attribute scan walks over values that became shorter: blanks, not
  // stale characters, stand between them.
  for (wchar_t* fill = dest + 1; fill < pos; ++fill)
    *fill = L' ';
}

bool MarkupDocument::Failed(const wchar_t* message, const wchar_t* at) {
  // Both strings are copies, so they stay valid once the text is released. The result is false in
  // every case, which lets callers return it directly.
  error_message_.assign(message, std::min(wcslen(message), kMaxErrorMessage));
  error_location_.clear();
  if (at != nullptr) {
    // The excerpt also stops at a terminator the parser itself has written, so it can be shorter
    // than the text that remained.
    for (size_t i = 0; i < kMaxErrorLocation && at[i] != L'\0'; ++i)
      error_location_.push_back(at[i]);
  }
  return false;
}

// ---------------------------------------------------------------------------
// MarkupNode

MarkupNode::MarkupNode(MarkupDocument* owner, int element) : owner_(owner), element_(element) {}

const wchar_t* MarkupNode::GetName() const {
  if (!IsValid())
    return L"";
  return owner_->text() + owner_->element(element_).start;
}

MarkupNode MarkupNode::GetChild() const {
  if (!IsValid())
    return MarkupNode();
  const uint32_t child = owner_->element(element_).child;
  return child == 0 ? MarkupNode() : MarkupNode(owner_, static_cast<int>(child));
}

MarkupNode MarkupNode::GetSibling() const {
  if (!IsValid())
    return MarkupNode();
  const uint32_t next = owner_->element(element_).next;
  return next == 0 ? MarkupNode() : MarkupNode(owner_, static_cast<int>(next));
}

int MarkupNode::GetAttributeCount() {
  // An element without attributes keeps a count of 0 and is scanned again on each call.
  if (attribute_count_ == 0)
    MapAttributes();
  return attribute_count_;
}

const wchar_t* MarkupNode::GetAttributeName(int index) {
  if (attribute_count_ == 0)
    MapAttributes();
  if (index < 0 || index >= attribute_count_)
    return L"";
  return owner_->text() + attributes_[index].name;
}

const wchar_t* MarkupNode::GetAttributeValue(int index) {
  if (attribute_count_ == 0)
    MapAttributes();
  if (index < 0 || index >= attribute_count_)
    return L"";
  return owner_->text() + attributes_[index].value;
}

// Walks from string to string. In <A x="1"/> the name is at 1, x at 3, the value at 6 and the '/'
// at 8: the steps go from 1 to 3, 3 to 5 (the quote), then 6 to 8, which reaches the end bound.
void MarkupNode::MapAttributes() {
  attribute_count_ = 0;
  if (!IsValid())
    return;
  const wchar_t* text = owner_->text();
  // The text's last unit is its terminator: no step may go beyond it.
  const uint32_t last = owner_->text_length() - 1;
  const MarkupElement& element = owner_->element(element_);
  const uint32_t end = element.data;
  uint32_t pos = element.start;
  auto step_past_string = [&](uint32_t at) {
    return std::min<uint32_t>(at + static_cast<uint32_t>(wcslen(text + at)) + 1, last);
  };
  for (;;) {
    // Skips the element's name on the first pass and the previous value on later ones.
    pos = step_past_string(pos);
    if (pos >= end)
      return;
    const wchar_t* cursor = text + pos;
    SkipWhitespace(cursor);
    const uint32_t name = static_cast<uint32_t>(cursor - text);
    pos = step_past_string(name);
    cursor = text + pos;
    SkipWhitespace(cursor);
    // Blanks before the tag's end leave pos short of the bound with no attribute to come; the
    // missing quote then ends the list.
    if (*cursor != L'"')
      return;
    const uint32_t value = static_cast<uint32_t>(cursor - text) + 1;
    attributes_[attribute_count_].name = name;
    attributes_[attribute_count_].value = value;
    // The array is full at this point; further attributes were parsed but are not reported.
    if (++attribute_count_ == kMaxMarkupAttributes)
      return;
    pos = value;
  }
}

}  // namespace ui
