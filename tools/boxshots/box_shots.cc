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
#include "tools/shots/shots.h"
#include "ui/core/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    fwprintf(stderr, L"usage: tvl_box_shots RESOURCES_DIR OUT_DIR LANGUAGE...\n");
    return 2;
  }
  const std::wstring resources = argv[1];
  const std::wstring out = argv[2];
  tools::LoadPrivateFonts(resources + L"\\fonts");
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
    all = one->ShowModal(owner, nullptr, false) &&
          tools::SaveShownWindow(one, prefix + L"msgbox-1.png") && all;

    auto* two = new MsgBox();
    two->SetTitle(BoxText{L"STRING_UPDATE_NOTICE", true});
    two->SetContent(BoxText{L"STRING_UPDATE_LAUNCHER", true});
    two->SetDetail(BoxText{L"STRING_ERROR_UPDATE", true});
    two->SetButtonTextIds(L"STRING_CANCEL", L"STRING_CONFIRM");
    all = two->ShowModal(owner, nullptr, false) &&
          tools::SaveShownWindow(two, prefix + L"msgbox-2.png") && all;

    auto* options = new OptionsBox();
    options->SetContent(BoxText{L"STRING_SHUT_OPTION_NOTICE", true});
    options->SetGroup(L"close_choice");
    options->SetOptions({L"STRING_SHUT_OPTION_TRAYICON", L"STRING_SHUT_OPTION_EXIT"}, true);
    options->SetOkText(BoxText{L"STRING_CONFIRM", true});
    all = options->ShowModal(owner, nullptr) &&
          tools::SaveShownWindow(options, prefix + L"options.png") && all;
  }
  ::DestroyWindow(owner);
  ui::UiGlobals::Shutdown();
  return all ? 0 : 1;
}
