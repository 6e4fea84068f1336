// tvl_box_shots: the demo's pictures of the launcher's two generic dialogs.
//
//   tvl_box_shots RESOURCES_DIR OUT_DIR LANGUAGE...
//
// Starts the framework on the launcher's own theme (RESOURCES_DIR holds
// "themes" and "lang") with the launcher's bundled fonts loaded privately and
// preferred as the launcher prefers them, then, for each language code,
// shows over a hidden owner a message box with one button, one with two
// buttons and the first-run close-choice options box, and saves each one's
// offscreen render as OUT_DIR\box-LANGUAGE-{msgbox-1,msgbox-2,options}.png.
// Nothing is answered: each box is destroyed once saved. Exit 0 when every
// picture was written, 1 otherwise, 2 on a usage error.
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "app/font_util.h"
#include "forms/dialogs/msg_box.h"
#include "forms/dialogs/options_box.h"
#include "ui/core/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"

namespace {

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  if (bytes.empty())
    return false;
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file)
    return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

void PumpFor(DWORD ms) {
  const DWORD start = ::GetTickCount();
  MSG msg;
  while (::GetTickCount() - start < ms) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Waits until the box has painted and finished fading in (a generous guard
// only, so a broken box fails instead of hanging the demo).
bool WaitShown(ui::Window* window) {
  const DWORD start = ::GetTickCount();
  while (window->GetPresentCount() == 0 || window->GetWindowAlpha() != 255) {
    if (::GetTickCount() - start > 10000)
      return false;
    PumpFor(20);
  }
  PumpFor(150);
  return true;
}

bool Save(ui::WindowImplBase* box, const std::wstring& path) {
  std::weak_ptr<pbase::WeakFlag> alive = box->GetWeakFlag();
  const bool ok = WaitShown(box) && WriteFileBytes(path, ui::TestSeam::RenderPng(box));
  if (!alive.expired())
    ::DestroyWindow(box->GetHWND());
  PumpFor(50);
  fwprintf(ok ? stdout : stderr, L"%ls %ls\n", ok ? L"saved" : L"cannot save", path.c_str());
  return ok;
}

void LoadBundledFonts(const std::wstring& resources) {
  const std::wstring folder = resources + L"\\fonts\\";
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((folder + L"*.ttf").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    ::AddFontResourceExW((folder + found.cFileName).c_str(), FR_PRIVATE, nullptr);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    fwprintf(stderr, L"usage: tvl_box_shots RESOURCES_DIR OUT_DIR LANGUAGE...\n");
    return 2;
  }
  const std::wstring resources = argv[1];
  const std::wstring out = argv[2];
  LoadBundledFonts(resources);
  FontUtil::SetPreferredFaces();
  ui::MarkupBuilder::InstallGlobalResourceLoader();
  ui::UiGlobals::Startup(resources + L"\\", nullptr, L"themes\\default\\", argv[3]);
  HWND owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 1024, 768, nullptr,
                                 nullptr, nullptr, nullptr);
  bool all = true;
  for (int i = 3; i < argc; ++i) {
    const std::wstring language = argv[i];
    if (i > 3) {
      ui::UiGlobals::SetLanguage(language);
      ui::UiGlobals::ReloadSkin(std::wstring(), nullptr);
    }
    const std::wstring prefix = out + L"\\box-" + language + L"-";

    auto* one = new MsgBox();
    one->SetTitle(BoxText{L"STRING_ERROR_NOTICE", true});
    one->SetContent(BoxText{L"STRING_ERROR_CHECK_GAME_FAILED", true});
    one->SetButtonTextIds(L"", L"STRING_CONFIRM");
    all = one->ShowModal(owner, nullptr, false) && Save(one, prefix + L"msgbox-1.png") && all;

    auto* two = new MsgBox();
    two->SetTitle(BoxText{L"STRING_UPDATE_NOTICE", true});
    two->SetContent(BoxText{L"STRING_UPDATE_LAUNCHER", true});
    two->SetDetail(BoxText{L"STRING_ERROR_UPDATE", true});
    two->SetButtonTextIds(L"STRING_CANCEL", L"STRING_CONFIRM");
    all = two->ShowModal(owner, nullptr, false) && Save(two, prefix + L"msgbox-2.png") && all;

    auto* options = new OptionsBox();
    options->SetContent(BoxText{L"STRING_SHUT_OPTION_NOTICE", true});
    options->SetGroup(L"close_choice");
    options->SetOptions({L"STRING_SHUT_OPTION_TRAYICON", L"STRING_SHUT_OPTION_EXIT"}, true);
    options->SetOkText(BoxText{L"STRING_CONFIRM", true});
    all = options->ShowModal(owner, nullptr) && Save(options, prefix + L"options.png") && all;
  }
  ::DestroyWindow(owner);
  ui::UiGlobals::Shutdown();
  return all ? 0 : 1;
}
