#include "tools/shots/theme_shots.h"

#include <stdio.h>

#include "app/data/language_tables.h"
#include "app/font_util.h"
#include "tools/shots/shots.h"
#include "ui/core/markup_builder.h"
#include "ui/core/ui_globals.h"

namespace tools {

int32_t LanguageTypeOf(const std::wstring& code) {
  for (int32_t i = 0; i < kLanguageCount; ++i) {
    const std::string known = kLanguageCodes[i];
    if (code == std::wstring(known.begin(), known.end()))
      return i;
  }
  return 0;
}

ThemeShots::ThemeShots(const wchar_t* tool) : tool_(tool) {}

ThemeShots::~ThemeShots() {
  if (owner_)
    ::DestroyWindow(owner_);
}

bool ThemeShots::Start(int argc, wchar_t** argv) {
  if (argc < 4) {
    fwprintf(stderr, L"usage: %ls RESOURCES_DIR OUT_DIR LANGUAGE...\n", tool_);
    return false;
  }
  resources_ = argv[1];
  out_ = argv[2];
  languages_.assign(argv + 3, argv + argc);
  LoadPrivateFonts(resources_ + L"\\fonts");
  FontUtil::SetPreferredFaces();
  ui::MarkupBuilder::InstallGlobalResourceLoader();
  ui::UiGlobals::Startup(resources_ + L"\\", nullptr, L"themes\\default\\", languages_[0]);
  shown_language_ = languages_[0];
  return true;
}

void ThemeShots::UseLanguage(const std::wstring& language, bool reload) {
  if (language == shown_language_ && !reload)
    return;
  ui::UiGlobals::SetLanguage(language);
  ui::UiGlobals::ReloadSkin(std::wstring(), nullptr);
  shown_language_ = language;
}

HWND ThemeShots::Owner() {
  if (!owner_) {
    owner_ = ::CreateWindowExW(0, L"STATIC", L"Launcher", WS_POPUP, 0, 0, 1024, 768, nullptr,
                               nullptr, nullptr, nullptr);
  }
  return owner_;
}

int ThemeShots::Finish(bool all) {
  if (owner_)
    ::DestroyWindow(owner_);
  owner_ = nullptr;
  ui::UiGlobals::Shutdown();
  return all ? 0 : 1;
}

}  // namespace tools
