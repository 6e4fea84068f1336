#include "tools/shots/theme_shots.h"

#include <stdio.h>
#include <wchar.h>

#include "app/data/language_tables.h"
#include "app/font_util.h"
#include "forms/main/main_form.h"
#include "tools/shots/shots.h"
#include "ui/core/dpi_manager.h"
#include "ui/markup/markup_builder.h"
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
  int first_language = 3;
  int32_t scale = 0;
  bool trees = false;
  bool exact = false;
  bool screen = false;
  for (; first_language < argc; ++first_language) {
    const std::wstring option = argv[first_language];
    if (option.compare(0, 8, L"--scale=") == 0)
      scale = static_cast<int32_t>(wcstol(option.c_str() + 8, nullptr, 10));
    else if (option == L"--exact-scale")
      exact = true;
    else if (option == L"--trees")
      trees = true;
    else if (option == L"--screen")
      screen = true;
    else
      break;
  }
  if (argc < 3 || first_language >= argc || scale < 0 || scale > 500) {
    fwprintf(stderr,
             L"usage: %ls RESOURCES_DIR OUT_DIR [--scale=PERCENT] [--exact-scale] [--trees] "
             L"[--screen] "
             L"LANGUAGE...\n",
             tool_);
    return false;
  }
  resources_ = argv[1];
  // A skin reload reads the language texts from ".\resources\lang\", as the
  // launcher does from its own folder: work from the folder that holds
  // RESOURCES_DIR, or every language after the first shows empty texts.
  const size_t end = resources_.find_last_not_of(L"\\/");
  const size_t slash =
      end == std::wstring::npos ? end : resources_.find_last_of(L"\\/", end);
  if (slash != std::wstring::npos)
    ::SetCurrentDirectoryW(resources_.substr(0, slash + 1).c_str());
  out_ = argv[2];
  languages_.assign(argv + first_language, argv + argc);
  SetTreesWanted(trees);
  SetScreenWanted(screen);
  // The display scale asked for stands for the display's. Like the launcher,
  // the tool lowers it where the main window would not fit the screen's work
  // area, so the pictures show what a player sees; "--exact-scale" keeps it
  // as asked (a larger screen at that scale).
  if (scale > 0)
    ui::UiGlobals::SetSystemDpiOverride(ui::MulDivRound(scale, 96, 100));
  if (!exact)
    ui::UiGlobals::SetWindowSizeToFit(MainForm::kWindowUnits);
  LoadPrivateFonts(resources_ + L"\\fonts");
  FontUtil::SetPreferredFaces();
  ui::MarkupBuilder::InstallGlobalResourceLoader();
  ui::UiGlobals::Startup(resources_ + L"\\", nullptr, L"themes\\default\\", languages_[0]);
  shown_language_ = languages_[0];
  if (scale > 0) {
    fwprintf(stderr, L"%ls: display scale %d %%, drawn at %d %%\n", tool_, scale,
             ui::DpiManager::GetInstance()->GetScale());
  }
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
