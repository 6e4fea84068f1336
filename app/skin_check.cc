#include "app/skin_check.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>
#include <utility>

#include "app/common_config.h"
#include "app/startup_trace.h"
#include "ui/box/box.h"
#include "ui/core/image_header.h"
#include "ui/core/language_table.h"
#include "ui/core/resource_path.h"
#include "ui/core/skin_limits.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/core/zip_archive.h"
#include "ui/markup/markup_builder.h"

namespace {

const wchar_t kThemeMemberPrefix[] = L"resources/themes/default/";
const wchar_t kLanguageFolder[] = L"resources\\lang\\";

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  ui::StringUtil::WideToUtf8(text.c_str(), &narrow);
  return narrow;
}

bool EndsWith(const std::wstring& text, const wchar_t* tail) {
  const std::wstring end(tail);
  return text.size() >= end.size() &&
         ::_wcsicmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

bool IsSkinMember(const std::wstring& name) {
  for (const wchar_t* folder : {kThemeMemberPrefix, L"resources/lang/"}) {
    if (::_wcsnicmp(name.c_str(), folder, std::wcslen(folder)) == 0)
      return true;
  }
  return false;
}

bool IsImageName(const std::wstring& name) {
  for (const wchar_t* extension : {L".png", L".gif", L".bmp", L".jpg", L".jpeg"}) {
    if (EndsWith(name, extension))
      return true;
  }
  return false;
}

// What the check has spent of its bounds so far.
class CheckSpending {
 public:
  explicit CheckSpending(const SkinCheckBounds& bounds)
      : bounds_(bounds), started_(Now()) {}

  // Milliseconds on the monotonic clock.
  uint64_t Now() const { return bounds_.clock_ms ? bounds_.clock_ms() : ::GetTickCount64(); }
  bool OutOfTime(std::string* why) const {
    const uint64_t now = Now();
    if (now < started_ || now - started_ <= bounds_.max_ms)
      return false;
    *why = "the check took more than " + std::to_string(bounds_.max_ms) + " ms";
    return true;
  }
  // Whether `bytes` more may still be inflated; false past the bound.
  bool MayInflate(uint64_t bytes) const {
    return bytes <= bounds_.max_inflated_bytes && inflated_ <= bounds_.max_inflated_bytes - bytes;
  }
  void Inflated(uint64_t bytes) { inflated_ += bytes; }
  uint64_t inflated() const { return inflated_; }
  uint64_t Elapsed() const { return Now() - started_; }
  std::string TooMuch(const std::wstring& name) const {
    return Narrow(name) + " takes the members past " +
           std::to_string(bounds_.max_inflated_bytes) + " inflated bytes";
  }

 private:
  const SkinCheckBounds& bounds_;
  const uint64_t started_;
  uint64_t inflated_ = 0;
};

// Reads every member to its end, so that its CRC is checked, a piece at a
// time; an image member is kept whole (within its file bound) for its
// header, which must claim a size the decoder may be asked for. All the
// members together inflate within the check's bound, and it keeps to its
// time.
bool CheckMembers(ui::ZipArchive* archive, CheckSpending* spending, std::string* why) {
  if (!archive)
    return true;
  std::vector<char> piece(64 * 1024);
  for (int32_t i = 0; i < archive->member_count(); ++i) {
    ui::ZipEntry entry;
    if (archive->GetEntry(i, &entry) != ui::kZipOk) {
      *why = "member " + std::to_string(i) + " cannot be described";
      return false;
    }
    // A folder, or a member the skin cannot name: only the theme's tree and
    // the language files are ever read.
    if ((!entry.name.empty() && entry.name.back() == L'/') || !IsSkinMember(entry.name))
      continue;
    if (spending->OutOfTime(why))
      return false;
    // The size a member declares is the most it may inflate to: one that
    // would pass the total is refused before it is read.
    if (entry.uncompressed_size < 0 ||
        !spending->MayInflate(static_cast<uint64_t>(entry.uncompressed_size))) {
      *why = spending->TooMuch(entry.name);
      return false;
    }
    const bool image = IsImageName(entry.name);
    if (image && (entry.uncompressed_size < 0 ||
                  static_cast<uint32_t>(entry.uncompressed_size) > ui::kMaxImageFileSize)) {
      *why = Narrow(entry.name) + " is too large for an image";
      return false;
    }
    std::string kept;
    size_t unpacked = 0;
    uint32_t result = ui::kZipMore;
    while (result == ui::kZipMore) {
      result = archive->UnzipEntry(i, piece.data(), static_cast<uint32_t>(piece.size()));
      if (result != ui::kZipOk && result != ui::kZipMore)
        break;
      // What this call delivered: the whole piece, or up to the member's end.
      const size_t delivered =
          result == ui::kZipMore
              ? piece.size()
              : std::min(piece.size(), static_cast<size_t>(entry.uncompressed_size) - unpacked);
      unpacked += delivered;
      spending->Inflated(delivered);
      if (result == ui::kZipMore && spending->OutOfTime(why))
        return false;
      if (image)
        kept.append(piece.data(), delivered);
    }
    if (result != ui::kZipOk) {
      *why = Narrow(entry.name) + " is damaged (error " + std::to_string(result) + ")";
      return false;
    }
    ui::ImageHeader header;
    if (image &&
        (!ui::ReadImageHeader(reinterpret_cast<const uint8_t*>(kept.data()), kept.size(),
                              &header) ||
         !ui::ImageWithinLimits(header.width, header.height, header.frames))) {
      *why = Narrow(entry.name) + " is no image within the skin's bounds";
      return false;
    }
  }
  return true;
}

bool CheckLanguage(const std::wstring& language, std::string* why) {
  const std::wstring name = std::wstring(kLanguageFolder) + language + L".ini";
  HGLOBAL data = ui::UiGlobals::GetZipData(name, ui::kMaxLanguageFileSize);
  if (!data) {
    *why = Narrow(name) + " is missing, too large or damaged";
    return false;
  }
  ui::LanguageTable texts;
  const bool read = texts.LoadFromMemory(data);
  ::GlobalFree(data);
  if (!read) {
    *why = Narrow(name) + " holds a text longer than the skin's bound";
    return false;
  }
  if (texts.empty()) {
    *why = Narrow(name) + " defines no text";
    return false;
  }
  return true;
}

// The configuration the launcher would read from the archive: within its
// bound, and parsing.
bool CheckCommonConfig(std::string* why) {
  for (const wchar_t* name : kCommonConfigNames) {
    const std::wstring path = ui::ResourcePath::Normalize(ui::UiGlobals::GetResourcePath() + name);
    ui::ZipEntry entry;
    int32_t index = -1;
    if (ui::UiGlobals::FindZipEntry(ui::ResourcePath::ToZipEntryName(path), &index, &entry) !=
            ui::kZipOk ||
        index < 0) {
      continue;
    }
    std::string text;
    CommonConfig config;
    if (!ui::UiGlobals::ReadZipMember(path, kMaxCommonConfigSize, &text)) {
      *why = Narrow(name) + " is too large or damaged";
      return false;
    }
    if (!ParseCommonConfig(text, "en", &config)) {
      *why = Narrow(name) + " does not parse or holds a text longer than the skin's bound";
      return false;
    }
    return true;
  }
  return true;
}

bool CheckLayout(const std::wstring& layout, std::string* why) {
  SkinFailureCatcher failures;
  ui::MarkupBuilder builder;
  if (!builder.Load(layout)) {
    *why = Narrow(layout) + " cannot be read or parsed";
    return false;
  }
  auto plain_box = [](const std::wstring&) -> ui::Control* { return new ui::Box(); };
  // A window without a system window of its own: a child box loads its file
  // only once it is bound to a window, as it will be on screen, so every
  // file a window can reach is built here too, within the same bounds.
  ui::Window scratch;
  std::unique_ptr<ui::Control> built(builder.Build(plain_box, &scratch));
  const bool made = built != nullptr;
  built.reset();
  if (failures.caught()) {
    *why = Narrow(layout) + " cannot be built within the skin's bounds";
    return false;
  }
  if (!made && EndsWith(layout, L"skin.xml")) {
    *why = Narrow(layout) + " makes no window";
    return false;
  }
  return true;
}

}  // namespace

SkinFailureCatcher::SkinFailureCatcher() : previous_(ui::UiGlobals::GetErrorReporter()) {
  ui::UiGlobals::SetErrorReporter(
      [this](const std::wstring&, const std::wstring&) { caught_ = true; });
}

SkinFailureCatcher::~SkinFailureCatcher() {
  ui::UiGlobals::SetErrorReporter(std::move(previous_));
}

std::vector<std::wstring> ThemeLayoutsOf(ui::ZipArchive* reference) {
  std::vector<std::wstring> layouts;
  if (!reference)
    return layouts;
  const std::wstring prefix(kThemeMemberPrefix);
  for (int32_t i = 0; i < reference->member_count(); ++i) {
    ui::ZipEntry entry;
    if (reference->GetEntry(i, &entry) != ui::kZipOk || entry.name.size() <= prefix.size() ||
        entry.name.compare(0, prefix.size(), prefix) != 0 || !EndsWith(entry.name, L".xml")) {
      continue;
    }
    std::wstring layout = entry.name.substr(prefix.size());
    for (wchar_t& c : layout) {
      if (c == L'/')
        c = L'\\';
    }
    layouts.push_back(std::move(layout));
  }
  return layouts;
}

namespace {

bool CheckWithin(const std::vector<std::wstring>& layouts,
                 const std::wstring& language,
                 CheckSpending& spending,
                 std::string* why) {
  if (!CheckMembers(ui::UiGlobals::GetResourceArchive(), &spending, why) ||
      !CheckLanguage(language, why) || !CheckCommonConfig(why)) {
    return false;
  }
  for (const std::wstring& layout : layouts) {
    if (spending.OutOfTime(why) || !CheckLayout(layout, why))
      return false;
  }
  return !spending.OutOfTime(why);
}

}  // namespace

bool CheckSkinArchive(const std::vector<std::wstring>& layouts,
                      const std::wstring& language,
                      std::string* why,
                      const SkinCheckBounds& bounds) {
  CheckSpending spending(bounds);
  const bool buildable = CheckWithin(layouts, language, spending, why);
  StartupTrace::Note("skin: the check inflated " + std::to_string(spending.inflated()) +
                       " bytes in " + std::to_string(spending.Elapsed()) + " ms");
  return buildable;
}
