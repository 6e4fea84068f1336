/*
 * Maps text ids to interface texts through tables that are not changed once published. Loaders cut
 * their input into trimmed lines, parse these into a private table and publish it by swapping one
 * shared pointer, so a refused input leaves the current table alone. Partial updates copy the
 * current table, change the copy and swap it in. The lock covers only the pointer, not the whole
 * copy-and-swap, so two writers at once could lose an update and all writing must stay on one
 * thread.
 */
#include "ui/core/language_table.h"

#include <stdio.h>

#include <utility>

#include "ui/core/skin_limits.h"
#include "ui/core/string_util.h"

namespace ui {
namespace {

constexpr size_t kLineBufferBytes = 4096;

// The length of `text` in UTF-8 (a lone surrogate as the three bytes of its
// replacement character).
size_t Utf8Size(const std::wstring& text) {
  // Counts without converting: "a", "é" and "€" take 1, 2 and 3 bytes, 6 together.
  size_t size = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c < 0x80) {
      size += 1;
    } else if (c < 0x800) {
      size += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      size += 4;
      // Steps over the second half of the pair, which the 4 bytes already include.
      ++i;
    } else {
      size += 3;
    }
  }
  return size;
}

// unique_ptr does not call its deleter for a null pointer, so a failed open never reaches fclose.
struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

}  // namespace

// static
LanguageTable* LanguageTable::GetInstance() {
  // C++ makes the initialization of a function-local static thread-safe, so a first call from
  // either thread is fine.
  static LanguageTable table;
  return &table;
}

// Starts with an empty table rather than null, so readers can use a snapshot without checking it.
LanguageTable::LanguageTable() : texts_(std::make_shared<Texts>()) {}

LanguageTable::~LanguageTable() = default;

std::shared_ptr<const LanguageTable::Texts> LanguageTable::Snapshot() const {
  // The lock is held just for the pointer copy; the returned reference keeps that table alive
  // after a swap.
  pbase::AutoLock hold(lock_);
  return texts_;
}

void LanguageTable::Swap(std::shared_ptr<const Texts> texts) {
  pbase::AutoLock hold(lock_);
  // The old table goes with `texts`, after the lock, or later with the last
  // reader that still holds it.
  texts_.swap(texts);
}

// static
void LanguageTable::KeepLine(const std::string& raw, std::vector<std::wstring>* lines) {
  std::wstring line;
  StringUtil::Utf8ToWide(raw.c_str(), &line);
  StringUtil::TrimLeft(line);
  StringUtil::TrimRight(line);
  if (!line.empty())
    lines->push_back(std::move(line));
}

// static
bool LanguageTable::AddEntries(const std::vector<std::wstring>& lines, Texts* texts) {
  for (const std::wstring& line : lines) {
    std::vector<std::wstring> pieces = StringUtil::Split(line, L"=");
    // A line must split into exactly two pieces at "="; any other line is passed over and is not
    // an error.
    if (pieces.size() != 2)
      continue;
    std::wstring& id = pieces[0];
    std::wstring& text = pieces[1];
    StringUtil::TrimLeft(id);
    StringUtil::TrimRight(id);
    StringUtil::TrimLeft(text);
    StringUtil::TrimRight(text);
    // A semicolon anywhere in the id drops the entry, so ";STRING_A=x" is skipped, while
    // "STRING_A=x;y" keeps its semicolon in the text.
    if (id.find(L';') != std::wstring::npos)
      continue;
    // Entries before the long one are already in `texts` by now, so callers must throw the table
    // away on false.
    if (Utf8Size(text) > kMaxLanguageTextSize)
      return false;
    // When an id occurs twice, the later line wins.
    texts->strings[id] = text;
  }
  return true;
}

bool LanguageTable::LoadFromFile(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA attributes = {};
  // The size is checked before the file is opened; a file whose attributes cannot be read is
  // refused too.
  const bool small_enough =
      ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes) &&
      attributes.nFileSizeHigh == 0 && attributes.nFileSizeLow <= kMaxLanguageFileSize;
  std::unique_ptr<FILE, FileCloser> file(small_enough ? _wfopen(path.c_str(), L"rt") : nullptr);
  if (!file)
    return false;
  std::vector<std::wstring> lines;
  char buffer[kLineBufferBytes];
  while (fgets(buffer, sizeof(buffer), file.get()))
    KeepLine(buffer, &lines);
  file.reset();
  // A fresh table has no overrides, which is how a load drops the earlier ones.
  auto texts = std::make_shared<Texts>();
  if (!AddEntries(lines, texts.get()))
    return false;
  Swap(std::move(texts));
  return true;
}

bool LanguageTable::LoadFromMemory(HGLOBAL block) {
  std::string bytes;
  if (block) {
    const SIZE_T size = ::GlobalSize(block);
    if (const void* data = ::GlobalLock(block)) {
      bytes.assign(static_cast<const char*>(data), size);
      ::GlobalUnlock(block);
    }
  }
  return LoadFromBytes(bytes);
}

// static
std::vector<std::wstring> LanguageTable::SplitLines(const std::string& bytes) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    // The end of the block ends the last line, as an appended line feed would.
    if (i == bytes.size() || bytes[i] == '\n' || bytes[i] == '\0') {
      // For "A=1\nB=2" the line feed at 3 yields "A=1" and moves `start` to 4; the end at 7 yields
      // "B=2". Blank lines are dropped by KeepLine.
      KeepLine(bytes.substr(start, i - start), &lines);
      start = i + 1;
    }
  }
  return lines;
}

bool LanguageTable::LoadFromBytes(const std::string& bytes) {
  auto texts = std::make_shared<Texts>();
  if (!AddEntries(SplitLines(bytes), texts.get()))
    return false;
  Swap(std::move(texts));
  return true;
}

bool LanguageTable::FillGapsFromBytes(const std::string& bytes) {
  // Parsed apart from the current texts, so that file entries can be compared with them instead of
  // overwriting them.
  Texts fill;
  if (!AddEntries(SplitLines(bytes), &fill))
    return false;
  auto texts = std::make_shared<Texts>(*Snapshot());
  for (auto& entry : fill.strings) {
    // Indexing creates a missing id with an empty text, so one test covers both missing and empty.
    // Overrides survive, as they are part of the copy.
    std::wstring& text = texts->strings[entry.first];
    if (text.empty())
      text = std::move(entry.second);
  }
  Swap(std::move(texts));
  return true;
}

bool LanguageTable::ParseLines(const std::vector<std::wstring>& lines) {
  if (lines.empty())
    return false;
  // Works on a copy, so new lines replace texts of the same id while other texts and the overrides
  // stay.
  auto texts = std::make_shared<Texts>(*Snapshot());
  if (!AddEntries(lines, texts.get()))
    return false;
  Swap(std::move(texts));
  return true;
}

bool LanguageTable::Lookup(const std::wstring& id, std::wstring* text) const {
  if (id.empty())
    return false;
  // Both maps are read from one snapshot, held until the text is copied, so a swap in between
  // cannot mix tables or invalidate the iterators.
  std::shared_ptr<const Texts> texts = Snapshot();
  auto found = texts->strings.find(id);
  if (found == texts->strings.end())
    return false;
  auto overridden = texts->overrides.find(id);
  *text = overridden != texts->overrides.end() ? overridden->second : found->second;
  return true;
}

std::wstring LanguageTable::GetText(const std::wstring& id) const {
  std::wstring text;
  if (!Lookup(id, &text) || text.empty())
    return text;
  // Escapes are replaced in the returned copy at each call; the table keeps them as written.
  StringUtil::ReplaceAll(L"\\r", L"\r", text);
  StringUtil::ReplaceAll(L"\\n", L"\n", text);
  return text;
}

std::string LanguageTable::GetTextUtf8(const std::string& id) const {
  std::wstring wide_id;
  StringUtil::MultiByteToWide(id, &wide_id, CP_UTF8);
  std::wstring wide_text;
  std::string text;
  if (!Lookup(wide_id, &wide_text) || wide_text.empty())
    return text;
  StringUtil::WideToMultiByte(wide_text, &text, CP_UTF8);
  // Replacing after the conversion is sound, because in UTF-8 a backslash byte never occurs inside
  // a longer character.
  StringUtil::ReplaceAllNarrow("\\r", "\r", text);
  StringUtil::ReplaceAllNarrow("\\n", "\n", text);
  return text;
}

bool LanguageTable::empty() const {
  return Snapshot()->strings.empty();
}

void LanguageTable::SetOverride(const std::wstring& id, const std::wstring& text) {
  // Copies the whole table for one entry; use SetOverrides for many.
  SetOverrides({{id, text}});
}

void LanguageTable::SetOverrides(
    const std::vector<std::pair<std::wstring, std::wstring>>& entries) {
  if (entries.empty())
    return;
  // Copied and filled outside the lock: only thread 0 writes the table, and
  // a reader meanwhile keeps the texts it had.
  auto texts = std::make_shared<Texts>(*Snapshot());
  for (const auto& entry : entries)
    texts->overrides[entry.first] = entry.second;
  Swap(std::move(texts));
}

void LanguageTable::Clear() {
  // Overrides go as well as texts. A reader holding an earlier snapshot is not disturbed.
  Swap(std::make_shared<Texts>());
}

}  // namespace ui
