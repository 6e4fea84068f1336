#include "app/skin_check.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "ui/box/box.h"
#include "ui/core/language_table.h"
#include "ui/core/skin_limits.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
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

bool CheckLanguage(const std::wstring& language, std::string* why) {
  const std::wstring name = std::wstring(kLanguageFolder) + language + L".ini";
  HGLOBAL data = ui::UiGlobals::GetZipData(name, ui::kMaxLanguageFileSize);
  if (!data) {
    *why = Narrow(name) + " is missing, too large or damaged";
    return false;
  }
  ui::LanguageTable texts;
  texts.LoadFromMemory(data);
  ::GlobalFree(data);
  if (texts.empty()) {
    *why = Narrow(name) + " defines no text";
    return false;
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
  std::unique_ptr<ui::Control> built(builder.Build(plain_box, nullptr));
  if (failures.caught()) {
    *why = Narrow(layout) + " cannot be built within the skin's bounds";
    return false;
  }
  if (!built && EndsWith(layout, L"skin.xml")) {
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

bool CheckSkinArchive(const std::vector<std::wstring>& layouts,
                      const std::wstring& language,
                      std::string* why) {
  if (!CheckLanguage(language, why))
    return false;
  for (const std::wstring& layout : layouts) {
    if (!CheckLayout(layout, why))
      return false;
  }
  return true;
}
