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

#include "forms/dialogs/msg_box.h"
#include "forms/dialogs/options_box.h"
#include "tools/shots/shots.h"
#include "tools/shots/theme_shots.h"

int wmain(int argc, wchar_t** argv) {
  tools::ThemeShots shots(L"tvl_box_shots");
  if (!shots.Start(argc, argv))
    return tools::kUsageError;
  const std::wstring& out = shots.out();
  HWND owner = shots.Owner();
  bool all = true;
  for (const std::wstring& language : shots.languages()) {
    shots.UseLanguage(language);
    const std::wstring prefix = out + L"\\box-" + language + L"-";

    // The update's error box as the states show it: a file of the update
    // that failed its check, its code and path below the message.
    auto* one = new MsgBox();
    one->SetTitle(BoxText{L"STRING_ERROR_NOTICE", true});
    one->SetContent(BoxText{L"STRING_ERROR_UPDATE", true});
    one->SetDetail(BoxText{L"-4\ncheck md5 error(Data/assets.pak)", false});
    one->SetButtonTextIds(L"", L"STRING_CONFIRM");
    all = one->ShowModal(owner, nullptr, false) &&
          tools::SaveShownWindow(one, prefix + L"msgbox-1.png") && all;

    // The launcher's own update downloaded, as the launcher asks.
    auto* two = new MsgBox();
    two->SetTitle(BoxText{L"STRING_UPDATE_NOTICE", true});
    two->SetContent(BoxText{L"STRING_UPDATE_LAUNCHER", true});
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
  return shots.Finish(all);
}
