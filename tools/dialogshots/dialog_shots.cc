// tvl_dialog_shots: the demo's pictures of the install-folder window and the
// pre-download windows.
//
//   tvl_dialog_shots RESOURCES_DIR OUT_DIR LANGUAGE...
//
// Starts the framework on the launcher's own theme (RESOURCES_DIR holds
// "themes" and "lang") with the launcher's bundled fonts, then, for each
// language code, shows over a hidden main window: the install-folder window
// with enough free space and with too little, the pre-download confirmation
// and the pre-download popup, and saves each one's offscreen render as
// OUT_DIR\dialog-LANGUAGE-{setup-enough,setup-short,predlc,predlc-popup}.png.
// The drive figures are set, not measured, so the pictures do not depend on
// the machine. Nothing is answered: each window is destroyed once saved. Exit
// 0 when every picture was written, 1 otherwise, 2 on a usage error.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "app/launcher_store.h"
#include "forms/dialogs/pre_dlc_form.h"
#include "forms/dialogs/pre_dlc_popup_form.h"
#include "forms/dialogs/setup_path_form.h"
#include "forms/main/pages/progress_texts.h"
#include "tools/shots/shot_state.h"
#include "tools/shots/shots.h"
#include "tools/shots/theme_shots.h"

int wmain(int argc, wchar_t** argv) {
  namespace shot_state = tools::shot_state;
  using MainComponents::FormatSizeText;
  tools::ThemeShots shots(L"tvl_dialog_shots");
  if (!shots.Start(argc, argv))
    return tools::kUsageError;
  const std::wstring& out = shots.out();
  HWND owner = shots.Owner();

  LauncherStore store;
  store.mainWindow = owner;
  shot_state::Fill(&store);
  uint64_t free_bytes = 0;
  store.freeSpaceQuery = [&free_bytes](const std::wstring&, uint64_t* result) {
    *result = free_bytes;
    return true;
  };

  bool all = true;
  for (const std::wstring& language : shots.languages()) {
    shots.UseLanguage(language);
    store.envConfig.languageType = tools::LanguageTypeOf(language);
    const std::wstring prefix = out + L"\\dialog-" + language + L"-";

    free_bytes = shot_state::kFreeSpace;
    auto* enough = new SetupPathForm(&store);
    all = enough->ShowModal(owner) &&
          tools::SaveShownWindow(enough, prefix + L"setup-enough.png") && all;

    free_bytes = shot_state::kShortFreeSpace;
    auto* shortage = new SetupPathForm(&store);
    all = shortage->ShowModal(owner) &&
          tools::SaveShownWindow(shortage, prefix + L"setup-short.png") && all;

    free_bytes = shot_state::kFreeSpace;
    auto* confirm = new PreDlcForm(&store);
    all =
        confirm->ShowModal(owner) && tools::SaveShownWindow(confirm, prefix + L"predlc.png") && all;

    auto* popup = new PreDlcPopupForm(&store);
    RECT anchor = {600, 520, 980, 600};
    // The texts as the pre-download page makes them.
    const bool shown =
        popup->ShowAt(anchor,
                      L"(" + FormatSizeText(shot_state::kPreDownloadDone) + L"/" +
                          FormatSizeText(shot_state::kPreDownloadTotal) + L")",
                      MainComponents::FormatTimeText(shot_state::SecondsLeft(
                          shot_state::kPreDownloadTotal, shot_state::kPreDownloadDone,
                          shot_state::kPreDownloadSpeed)),
                      FormatSizeText(shot_state::kPreDownloadSpeed) + L"/S");
    all = shown && tools::SaveShownWindow(popup, prefix + L"predlc-popup.png") && all;
  }
  store.mainWindow = nullptr;
  return shots.Finish(all);
}
