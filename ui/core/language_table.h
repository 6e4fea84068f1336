// The interface texts of the current language: text ids ("STRING_...") to the
// text shown, filled from the language file "<code>.ini" of the skin, plus
// override texts that the skin's common configuration sets after each load.
//
// One table per process (GetInstance). Thread 0 loads it and sets overrides;
// both application threads look texts up. Each load builds a complete new
// table and swaps it in under a short lock, so a reader on thread 1 sees
// either the old texts or the new ones, never a half-filled table. Lookups
// return copies.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/critical_section.h"

namespace ui {

class LanguageTable {
 public:
  // The process's table, built on first use from any thread.
  static LanguageTable* GetInstance();

  LanguageTable();
  ~LanguageTable();
  LanguageTable(const LanguageTable&) = delete;
  LanguageTable& operator=(const LanguageTable&) = delete;

  // Replaces the table with the file's entries (UTF-8, read in text mode,
  // lines longer than 4095 bytes arrive in pieces). A file that cannot be
  // opened or is larger than kMaxLanguageFileSize is refused: false, and the
  // table keeps what it held.
  bool LoadFromFile(const std::wstring& path);
  // The same for a whole file in a movable global block; the caller keeps and
  // frees the block. Lines end at line feeds and zero bytes. A file with a
  // text longer than kMaxLanguageTextSize bytes is refused: false, and the
  // table keeps what it held, as for a file.
  bool LoadFromMemory(HGLOBAL block);
  // The same for the bytes of a whole file.
  bool LoadFromBytes(const std::string& bytes);
  // Takes from the bytes of a whole file (read as LoadFromBytes reads them)
  // the texts that the table lacks or holds empty: the file of the same
  // language that the launcher carries fills what an outside file left out.
  // False, and nothing taken, when that file is refused.
  bool FillGapsFromBytes(const std::string& bytes);

  // Adds the entries of already stripped, non-empty lines to the current
  // table. False for an empty list, and for a text over
  // kMaxLanguageTextSize bytes (nothing added).
  bool ParseLines(const std::vector<std::wstring>& lines);

  // The text of `id` (its override when one is set and the file defines the
  // id), with "\r" and "\n" written as backslash sequences turned into real
  // characters. Empty for an unknown or empty id.
  std::wstring GetText(const std::wstring& id) const;
  std::string GetTextUtf8(const std::string& id) const;
  // Whether no text is defined.
  bool empty() const;

  // Takes effect only while the loaded file defines `id`; a load drops it.
  void SetOverride(const std::wstring& id, const std::wstring& text);
  // The same for every (id, text) entry in order, a later one of an id
  // replacing an earlier: the table is copied once for all of them, as the
  // common configuration may hold tens of thousands.
  void SetOverrides(const std::vector<std::pair<std::wstring, std::wstring>>& entries);

  void Clear();

 private:
  struct Texts {
    std::map<std::wstring, std::wstring> strings;
    std::map<std::wstring, std::wstring> overrides;
  };

  std::shared_ptr<const Texts> Snapshot() const;
  void Swap(std::shared_ptr<const Texts> texts);
  // Strips a raw line and keeps it when something is left.
  static void KeepLine(const std::string& raw, std::vector<std::wstring>* lines);
  // False when a text is longer than kMaxLanguageTextSize bytes.
  static bool AddEntries(const std::vector<std::wstring>& lines, Texts* texts);
  static std::vector<std::wstring> SplitLines(const std::string& bytes);
  // The chosen text of `id`, before the escape replacement; false when the
  // id is not defined.
  bool Lookup(const std::wstring& id, std::wstring* text) const;

  mutable pbase::CriticalSection lock_;
  std::shared_ptr<const Texts> texts_;
};

}  // namespace ui
