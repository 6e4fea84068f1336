// What the screenshot tools of the launcher's own theme share: they are all
// called as "TOOL RESOURCES_DIR OUT_DIR [--scale=PERCENT] [--exact-scale]
// [--trees] LANGUAGE..." (RESOURCES_DIR holds "themes", "lang" and "fonts";
// the scale replaces the display's, 96 dpi being 100, and is lowered as the
// launcher lowers it where its main window would not fit the screen's work
// area, unless "--exact-scale"; "--trees" saves each window's control tree
// beside its picture, see SaveRender), load the launcher's bundled fonts for the
// process only and prefer them as the launcher does, start the framework on
// "themes\default\" in the first language and then show the skin in each
// language in turn.
//
// One ThemeShots per tool, on its one UI thread (the web panel's shots run on
// that same thread inside a loop of their own). It owns the hidden owner
// window it makes; Finish destroys it and shuts the framework down.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <string>
#include <vector>

namespace tools {

// The exit status of a tool called with too few arguments.
constexpr int kUsageError = 2;

// The "languageType" of a language code (its index in the launcher's table
// of languages); 0, English, for a code not in it.
int32_t LanguageTypeOf(const std::wstring& code);

class ThemeShots {
 public:
  // `tool` names the program in the usage line.
  explicit ThemeShots(const wchar_t* tool);
  ~ThemeShots();
  ThemeShots(const ThemeShots&) = delete;
  ThemeShots& operator=(const ThemeShots&) = delete;

  // Reads the arguments and starts the framework in the first language;
  // false, after printing the usage line on stderr, when there are too few.
  bool Start(int argc, wchar_t** argv);

  // Shows the skin in `language` from here on: reloads it unless it already
  // is in that language; `reload` reloads it anyway (the font faces changed).
  void UseLanguage(const std::wstring& language, bool reload = false);

  // A hidden popup standing in for the launcher's main window, as the owner
  // of the windows shot; made on first use.
  HWND Owner();

  // Destroys the owner and shuts the framework down; the tool's exit status:
  // 0 when `all` pictures were written, 1 otherwise.
  int Finish(bool all);

  const std::wstring& resources() const { return resources_; }
  const std::wstring& out() const { return out_; }
  const std::vector<std::wstring>& languages() const { return languages_; }

 private:
  const wchar_t* tool_;
  std::wstring resources_;
  std::wstring out_;
  std::vector<std::wstring> languages_;
  std::wstring shown_language_;
  HWND owner_ = nullptr;
};

}  // namespace tools
