// Shows the gallery's control pages (tools/gallery/skin) in a real skinned
// window, one page at a time, in English, Thai, Arabic and Chinese, and
// saves each page's offscreen render as a PNG for a person to look at:
//
//   tvl_control_gallery SKIN_DIR THEME_DIR FONT_DIR OUT_DIR
//
// writes OUT_DIR\controls-{en,th,ar,zh}.png (labels, buttons, check boxes,
// options, progress bars at 0, 42 and 100 %, scroll bars, in each state) and
// OUT_DIR\containers-{en,ar,zh}.png (a list scrolled part-way with a
// selection, a tab box stopped mid-slide). The skin, the theme's shared
// images (THEME_DIR\public) and the language files are copied into a fresh
// folder under %TEMP%; the Thai and Chinese fonts of FONT_DIR are loaded for
// this process only, so a fresh prefix needs nothing installed.
//
// A language switch is what the launcher does: the face behind the alias
// "system" changes, global.xml's fonts are made again and the language table
// is reloaded; the control tree stays and only repaints. States the mouse
// cannot hold in a screenshot are in the skin ("state", "selected",
// "enabled") or set here: the hot scroll bar, the list's selection and
// scroll position, and the tab slide, which runs on a timer manager whose
// clock this program moves, so the frame caught is the same on every run.
//
// Exit status 0 when every PNG was written. One thread.
#include <windows.h>

#include <stdio.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/manual_timers.h"
#include "tools/shots/shots.h"
#include "ui/box/list_box.h"
#include "ui/box/tab_box.h"
#include "ui/control/option.h"
#include "ui/core/language_table.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window_impl_base.h"
// Combo page
#include "tools/gallery/combo_page.h"

namespace {

// One language of the pages: its file code, the suffix of its PNGs and the
// faces "system" stands for (regular, bold).
struct Language {
  const wchar_t* code;
  const wchar_t* suffix;
  const wchar_t* regular;
  const wchar_t* bold;
  bool containers;
};

// Wine's Tahoma carries Latin and Arabic; Thai and Chinese come from the
// launcher's own font files.
const Language kLanguages[] = {
    {L"en", L"en", L"Tahoma", L"Tahoma", true},
    {L"th", L"th", L"Loma", L"Loma", false},
    {L"ar", L"ar", L"Tahoma", L"Tahoma", true},
    {L"zh_CN", L"zh", L"Tarnvale Sans CN Regular", L"Tarnvale Sans CN Bold", true},
};

const wchar_t* const kFontFiles[] = {L"LomaN.ttf", L"LomaB.ttf", L"SourceHanSansCNRegular.ttf",
                                     L"SourceHanSansCNBold.ttf"};

class GalleryWindow : public ui::WindowImplBase {
 public:
  explicit GalleryWindow(std::wstring file) : file_(std::move(file)) {}
  std::wstring GetWindowClassName() const override { return L"TvlControlGallery"; }
  std::wstring GetSkinFolder() override { return L"gallery"; }
  std::wstring GetSkinFile() override { return file_; }

 private:
  std::wstring file_;
};

// Runs messages until the window presented more than `count` times and has
// no layout pending; false after `timeout_ms`.
bool PumpUntilPresented(ui::Window* window, int count, DWORD timeout_ms) {
  return tools::PumpUntil(
      [window, count] { return window->GetPresentCount() > count && !window->IsLayoutPending(); },
      timeout_ms);
}

// Copies every file of `from` matching `pattern` into `to`; false when one
// fails or none matched.
bool CopyMatching(const std::wstring& from, const wchar_t* pattern, const std::wstring& to) {
  WIN32_FIND_DATAW found = {};
  HANDLE search = ::FindFirstFileW((from + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return false;
  bool ok = true;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      continue;
    const std::wstring name = found.cFileName;
    ok = ok && ::CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return ok;
}

void RemoveFolder(const std::wstring& folder) {
  for (const wchar_t* sub : {L"\\gallery", L"\\public", L"\\lang", L""}) {
    const std::wstring path = folder + sub;
    WIN32_FIND_DATAW found = {};
    HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          ::DeleteFileW((path + L"\\" + found.cFileName).c_str());
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryW(path.c_str());
  }
}

// The resource folder the pages are built from: global.xml, gallery\*.xml,
// lang\*.ini and the theme's shared images in public\.
std::wstring InstallSkin(const std::wstring& skin_dir, const std::wstring& theme_dir) {
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  const std::wstring root =
      std::wstring(temp) + L"tvl_control_gallery_" + std::to_wstring(::GetCurrentProcessId());
  ::CreateDirectoryW(root.c_str(), nullptr);
  for (const wchar_t* folder : {L"\\gallery", L"\\public", L"\\lang"})
    ::CreateDirectoryW((root + folder).c_str(), nullptr);
  const bool ok =
      ::CopyFileW((skin_dir + L"\\global.xml").c_str(), (root + L"\\global.xml").c_str(), FALSE) &&
      CopyMatching(skin_dir + L"\\gallery", L"*.xml", root + L"\\gallery") &&
      CopyMatching(skin_dir + L"\\lang", L"*.ini", root + L"\\lang") &&
      CopyMatching(theme_dir + L"\\public", L"*.png", root + L"\\public");
  if (!ok) {
    fwprintf(stderr, L"control gallery: cannot copy the skin into %ls\n", root.c_str());
    RemoveFolder(root);
    return std::wstring();
  }
  return root + L"\\";
}

// Marks the whole tree for measuring: texts change size with the language.
void MarkForMeasure(ui::Control* control) {
  if (!control)
    return;
  control->SetNeedsMeasure(true);
  if (auto* box = dynamic_cast<ui::Box*>(control)) {
    for (int i = 0; i < box->GetCount(); ++i)
      MarkForMeasure(box->GetItemAt(i));
  }
}

// Switches the interface language as the launcher does, with no rebuild.
bool SwitchLanguage(const Language& language, const std::wstring& root, ui::Window* window) {
  ui::UiGlobals::RemoveAllNamedResources();
  ui::UiGlobals::SetSystemFontFaces(language.regular, language.bold, language.regular);
  ui::UiGlobals::ProbeConfiguredFontFaces();
  ui::UiGlobals::LoadGlobalResource();
  ui::UiGlobals::SetLanguage(language.code);
  if (!ui::LanguageTable::GetInstance()->LoadFromFile(root + L"lang\\" + language.code + L".ini")) {
    fwprintf(stderr, L"control gallery: no language file for %ls\n", language.code);
    return false;
  }
  if (window && window->GetRoot()) {
    MarkForMeasure(window->GetRoot());
    window->GetRoot()->Relayout();
    window->GetRoot()->Invalidate();
  }
  return true;
}

// Keeps the pointer off the pages: a hover would change the states shown.
void ParkPointer() {
  ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
}

GalleryWindow* ShowPage(const std::wstring& file) {
  auto* window = new GalleryWindow(file);
  if (!window->Create(nullptr, L"Tarnvale control gallery", WS_POPUP, 0, false,
                      ui::Rect(0, 0, 200, 200))) {
    return nullptr;
  }
  window->ShowWindow(true, false);
  if (!PumpUntilPresented(window, 0, 10000)) {
    fwprintf(stderr, L"control gallery: %ls did not present\n", file.c_str());
    return nullptr;
  }
  return window;
}

// Repaints the page in full and saves it as OUT_DIR\<stem>-<suffix>.png.
bool SavePage(ui::Window* window,
              const std::wstring& out_dir,
              const wchar_t* stem,
              const Language& language) {
  const int presented = window->GetPresentCount();
  RECT client = {};
  ::GetClientRect(window->GetHWND(), &client);
  window->Invalidate(ui::Rect(client));
  if (!PumpUntilPresented(window, presented, 10000))
    return false;
  const std::wstring path = out_dir + L"\\" + stem + L"-" + language.suffix + L".png";
  if (!tools::WriteFileBytes(path, ui::TestSeam::RenderPng(window))) {
    fwprintf(stderr, L"control gallery: cannot write %ls\n", path.c_str());
    return false;
  }
  return true;
}

void CloseWindow(ui::Window* window) {
  ::DestroyWindow(window->GetHWND());
  tools::Pump(50);
}

bool ControlsPage(const std::wstring& root, const std::wstring& out_dir) {
  GalleryWindow* window = ShowPage(L"controls.xml");
  if (!window)
    return false;
  // A scroll bar shows its hot thumb only while the mouse is over it.
  if (ui::Control* bar = window->FindControlByName(L"hot_bar"))
    bar->SendEvent(ui::kEvMouseEnter);
  bool ok = true;
  for (const Language& language : kLanguages) {
    ok = SwitchLanguage(language, root, window) &&
         SavePage(window, out_dir, L"controls", language) && ok;
  }
  CloseWindow(window);
  return ok;
}

// Starts the slide from page 0 to page 1 on `timers` and moves the clock
// until the incoming page has covered about half the box.
bool CatchMidSlide(ui::TabBox* tabs, test::ManualTimers* timers) {
  for (int i = 0; i < tabs->GetCount(); ++i)
    tabs->GetItemAt(i)->animator().SetTimerManager(timers->manager());
  tabs->SelectItem(1);
  ui::Control* incoming = tabs->GetItemAt(1);
  const int width = tabs->GetPos(true).Width();
  for (int beat = 0; beat < 200; ++beat) {
    if (std::abs(incoming->GetRenderOffset().x) <= width * 45 / 100)
      return true;
    timers->Advance(16);
  }
  fwprintf(stderr, L"control gallery: the tab slide did not reach mid-way\n");
  return false;
}

bool ContainersPage(const std::wstring& root, const std::wstring& out_dir) {
  GalleryWindow* window = ShowPage(L"containers.xml");
  if (!window)
    return false;
  auto* list = dynamic_cast<ui::ListBox*>(window->FindControlByName(L"list"));
  auto* tabs = dynamic_cast<ui::TabBox*>(window->FindControlByName(L"tabs"));
  auto* tab1 = dynamic_cast<ui::Option*>(window->FindControlByName(L"tab1"));
  if (!list || !tabs || !tab1 || list->GetCount() < 8) {
    fwprintf(stderr, L"control gallery: containers.xml lacks its list or tab box\n");
    CloseWindow(window);
    return false;
  }
  list->SelectItem(5, false, false);
  list->SetScrollPosY(list->GetScrollRange().height / 2);
  list->GetItemAt(3)->SetState(ui::kControlStateHot);
  list->GetItemAt(3)->SetHotAlpha(255);
  tab1->SetSelected(true, false);
  test::ManualTimers timers;
  bool ok = CatchMidSlide(tabs, &timers);
  for (const Language& language : kLanguages) {
    if (!language.containers)
      continue;
    ok = ok && SwitchLanguage(language, root, window) &&
         SavePage(window, out_dir, L"containers", language);
  }
  CloseWindow(window);
  return ok;
}

// Combo page
bool ComboPageOf(const std::wstring& root, const std::wstring& out_dir) {
  auto language_of = [](const wchar_t* suffix) -> const Language* {
    for (const Language& language : kLanguages) {
      if (std::wstring(language.suffix) == suffix)
        return &language;
    }
    return nullptr;
  };
  gallery::PageKit kit;
  kit.show = [](const std::wstring& file) -> ui::Window* { return ShowPage(file); };
  kit.switch_language = [&](const wchar_t* suffix, ui::Window* window) {
    const Language* language = language_of(suffix);
    return language != nullptr && SwitchLanguage(*language, root, window);
  };
  kit.save = [&](ui::Window* window, const wchar_t* stem, const wchar_t* suffix) {
    const Language* language = language_of(suffix);
    return language != nullptr && SavePage(window, out_dir, stem, *language);
  };
  kit.close = [](ui::Window* window) { CloseWindow(window); };
  return gallery::ComboPage(kit);
}

}  // namespace

// Range controls and lists page (range_lists_page.cc)
// Sets the page's data and scroll position; false when the page lacks them.
bool PrepareRangeListsPage(ui::Window* window);

namespace {

// Writes OUT_DIR\ranges-en.png: sliders, circular progresses, a tile box, a
// virtual list of 100,000 items scrolled to the middle and a tree view.
bool RangeListsPage(const std::wstring& root, const std::wstring& out_dir) {
  GalleryWindow* window = ShowPage(L"range_lists.xml");
  if (!window)
    return false;
  const bool ok = PrepareRangeListsPage(window) && SwitchLanguage(kLanguages[0], root, window) &&
                  SavePage(window, out_dir, L"ranges", kLanguages[0]);
  if (!ok)
    fwprintf(stderr, L"control gallery: the range and lists page failed\n");
  CloseWindow(window);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    fwprintf(stderr, L"usage: tvl_control_gallery SKIN_DIR THEME_DIR FONT_DIR OUT_DIR\n");
    return 2;
  }
  const std::wstring skin_dir = argv[1], theme_dir = argv[2], font_dir = argv[3], out_dir = argv[4];
  for (const wchar_t* file : kFontFiles) {
    const std::wstring path = font_dir + L"\\" + file;
    if (::AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr) == 0) {
      fwprintf(stderr, L"control gallery: cannot load the font %ls\n", path.c_str());
      return 1;
    }
  }
  const std::wstring root = InstallSkin(skin_dir, theme_dir);
  if (root.empty())
    return 1;
  ParkPointer();
  // Failures are printed, never shown in a box that would wait for a click.
  ui::UiGlobals::SetErrorReporter([](const std::wstring& caption, const std::wstring& text) {
    fwprintf(stderr, L"control gallery: %ls: %ls\n", caption.c_str(), text.c_str());
  });
  ui::UiGlobals::SetSystemFontFaces(kLanguages[0].regular, kLanguages[0].bold,
                                    kLanguages[0].regular);
  ui::UiGlobals::Startup(root, nullptr, L"", kLanguages[0].code);
  ui::MarkupBuilder::InstallGlobalResourceLoader();
  ui::UiGlobals::LoadGlobalResource();
  ui::TestSeam::SetEnabledForTesting(true);

  const bool controls = ControlsPage(root, out_dir);
  const bool containers = ContainersPage(root, out_dir);
  const bool combo = ComboPageOf(root, out_dir);      // combo page
  const bool ranges = RangeListsPage(root, out_dir);  // range controls and lists page

  ui::UiGlobals::Shutdown();
  RemoveFolder(root.substr(0, root.size() - 1));
  return controls && containers && combo && ranges ? 0 : 1;
}
