// The rich edit's gallery page: a shown framework window with three rich
// edits (prompt text on an empty field, a field with text, a focused field
// with a selection), once in English and once in Arabic, each saved from the
// window's offscreen render.
//
//   tvl_gallery_richedit OUT_DIR    writes OUT_DIR\richedit-en.png and
//                                   OUT_DIR\richedit-ar.png
//
// Runs on its one thread; exits 0 when both pages were written.
#include <windows.h>

#include <stdio.h>

#include <memory>
#include <string>

#include "tools/shots/shots.h"
#include "ui/box/box.h"
#include "ui/control/rich_edit.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"

namespace {

// One gallery page: the file name is joined to OUT_DIR, and the pointers refer to string literals,
// so nothing here is owned or freed.
struct PageTexts {
  const wchar_t* file;
  const wchar_t* prompt;
  const wchar_t* text;
  const wchar_t* selected;
  // Characters of `selected` shown selected.
  LONG sel_start, sel_end;
  const wchar_t* align;
};

// The selection counts from 0 and stops before sel_end: 7 to 11 in "Select part of this line"
// picks "part". In the Arabic line, 5 to 10 covers the four-letter second word and the space after
// it. Recount both numbers when a text changes.
const PageTexts kPages[] = {
    {L"richedit-en.png", L"Download speed limit (KB/s)", L"Tarnvale is ready to play",
     L"Select part of this line", 7, 11, L"left,vcenter"},
    {L"richedit-ar.png",
     L"\x062D\x062F \x0633\x0631\x0639\x0629 \x0627\x0644\x062A\x0646\x0632\x064A\x0644",
     L"\x0627\x0644\x0644\x0639\x0628\x0629 \x062C\x0627\x0647\x0632\x0629",
     L"\x0627\x062E\x062A\x0631 \x062C\x0632\x0621\x0627 \x0645\x0646 "
     L"\x0627\x0644\x0633\x0637\x0631",
     5, 10, L"right,vcenter"},
};

class PageWindow : public ui::Window {
 public:
  std::wstring GetWindowClassName() const override { return L"TvlGalleryRichEdit"; }
};

// Gives all three fields the same look, so they differ only in what DrawPage sets afterwards. The
// colour names resolve only if wmain has registered them first.
ui::RichEdit* AddField(ui::Box* root, const PageTexts& page) {
  auto* edit = new ui::RichEdit();
  edit->SetAttribute(L"height", L"44");
  edit->SetAttribute(L"multiline", L"false");
  edit->SetAttribute(L"align", page.align);
  edit->SetAttribute(L"textpadding", L"10,0,10,0");
  edit->SetAttribute(L"bordersize", L"1");
  edit->SetAttribute(L"bordercolor", L"edge");
  edit->SetAttribute(L"bkcolor", L"field");
  edit->SetAttribute(L"normaltextcolor", L"ink");
  edit->SetAttribute(L"caretcolor", L"ink");
  root->Add(edit);
  return edit;
}

bool DrawPage(const PageTexts& page, const std::wstring& out_dir) {
  auto window = std::make_unique<PageWindow>();
  // Unscaled, three fields of 44, two gaps of 14 and padding of 20 above and below stack to 200
  // pixels, which the window's height has to hold.
  HWND hwnd = window->Create(nullptr, L"rich edit", WS_POPUP, 0, false, ui::Rect(40, 40, 460, 250));
  if (!hwnd)
    return false;
  window->InitWindow(hwnd);
  auto* root = new ui::VBox();
  root->SetAttribute(L"bkcolor", L"page");
  root->SetAttribute(L"padding", L"20,20,20,20");
  root->SetAttribute(L"childmargin", L"14");
  ui::RichEdit* prompt = AddField(root, page);
  // This field is given no text, because the prompt belongs to an empty field.
  prompt->SetAttribute(L"prompttext", page.prompt);
  prompt->SetAttribute(L"promptcolor", L"hint");
  ui::RichEdit* text = AddField(root, page);
  text->SetText(page.text);
  ui::RichEdit* selected = AddField(root, page);
  selected->SetText(page.selected);
  window->AttachRoot(root);
  window->ShowWindow(true, true);
  tools::Pump(200);
  window->SetFocusControl(selected);
  // Set after the focus moves, so that a focus change cannot alter the selection afterwards.
  selected->SetSel(page.sel_start, page.sel_end);
  RECT client = {};
  ::GetClientRect(hwnd, &client);
  window->Invalidate(ui::Rect(client));
  tools::Pump(200);
  // The result is kept rather than returned at once, so the window is destroyed even when the
  // write fails.
  const bool ok =
      tools::WriteFileBytes(out_dir + L"\\" + page.file, ui::TestSeam::RenderPng(window.get()));
  ::DestroyWindow(hwnd);
  // Lets messages left by the destruction run while the PageWindow object still exists; it is
  // freed on return.
  tools::Pump(50);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fwprintf(stderr, L"usage: tvl_gallery_richedit OUT_DIR\n");
    return 2;
  }
  ui::UiGlobals::Startup(L"", nullptr, L"", L"en");
  ui::MarkupBuilder::InstallGlobalResourceLoader();
  ui::UiGlobals::AddFont(L"body", L"Tahoma", 18, false, false, false, true);
  // Values are ARGB with an opaque top byte. These names also serve as background and border
  // colours.
  ui::UiGlobals::AddTextColor(L"page", 0xFFF2F4F7);
  ui::UiGlobals::AddTextColor(L"field", 0xFFFFFFFF);
  ui::UiGlobals::AddTextColor(L"edge", 0xFF9AA4B2);
  ui::UiGlobals::AddTextColor(L"ink", 0xFF1E2530);
  ui::UiGlobals::AddTextColor(L"hint", 0xFF8A94A3);
  bool ok = true;
  // A failed page makes the exit code 1 but does not stop the next one.
  for (const PageTexts& page : kPages) {
    if (!DrawPage(page, argv[1])) {
      fwprintf(stderr, L"gallery: %ls was not written\n", page.file);
      ok = false;
    }
  }
  ui::UiGlobals::Shutdown();
  return ok ? 0 : 1;
}
