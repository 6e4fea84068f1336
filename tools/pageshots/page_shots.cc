// tvl_page_shots: the demo's pictures of the main window's pages.
//
//   tvl_page_shots RESOURCES_DIR OUT_DIR LANGUAGE...
//
// Starts the framework on the launcher's own theme with the launcher's fonts,
// and for each language code shows the main window over a store of its own
// and walks it through the pages the update flow shows, by publishing a
// state and sending the main window the messages the pipeline sends: the
// install page (no game), the check page at 3 of 5 files, the download page
// mid-way, the same paused, the pre-download start page, its progress page
// with each title it shows (checking files and downloading, each with its
// animated dots at none and at the longest; paused; waiting for the update
// flow, which the pause button's click brings), and its finished page. Each
// is saved as OUT_DIR\page-LANGUAGE-NAME.png.
// Exit 0 when every picture was written, 1 otherwise, 2 on a usage error.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "forms/main/main_form.h"
#include "forms/main/widgets/find_in_box.h"
#include "tools/shots/shot_state.h"
#include "tools/shots/shots.h"
#include "tools/shots/theme_shots.h"
#include "ui/box/tab_box.h"
#include "ui/control/button.h"
#include "ui/control/control.h"

namespace {

// The page is saved whatever the wait gave: the repaint of the whole window
// and the settle below make a picture of it either way.
bool Save(ui::Window* window, const std::wstring& path) {
  tools::WaitPresented(window);
  window->Invalidate(window->GetRoot()->GetPos());
  // Tab pages slide in; let them settle.
  tools::Pump(600);
  return tools::SaveRender(window, path);
}

// Clicks the button of the pre-download page shown, as the player would.
void ClickPreDownloadButton(ui::Window* window) {
  auto* area = dynamic_cast<ui::TabBox*>(window->FindControlByName(L"tab_predlc"));
  auto* page = area ? dynamic_cast<ui::Box*>(area->GetItemAt(area->GetCurSel())) : nullptr;
  auto* button =
      page ? MainComponents::FindInBoxAs<ui::Button>(page, L"btn_download_ctrl") : nullptr;
  if (button && button->CanActivate())
    button->Activate();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  namespace shot_state = tools::shot_state;
  tools::ThemeShots shots(L"tvl_page_shots");
  if (!shots.Start(argc, argv))
    return tools::kUsageError;
  const std::wstring& out = shots.out();
  bool all = true;
  for (const std::wstring& language : shots.languages()) {
    shots.UseLanguage(language);
    LauncherStore store;
    // Its game folder holds no game here: the install page.
    shot_state::Fill(&store);
    {
      pbase::AutoLock hold(store.lock);
      store.envConfig.language.assign(language.begin(), language.end());
    }
    auto* form = new MainForm(&store);
    HWND window = form->CreateAndShow();
    if (!window) {
      all = false;
      continue;
    }
    const std::wstring prefix = out + L"\\page-" + language + L"-";
    auto send = [window](UINT message, WPARAM w, LPARAM l) {
      ::SendMessageW(window, message, w, l);
    };

    send(LauncherMessage::kGameButtonRefresh, 0, 0);
    all = Save(form, prefix + L"install.png") && all;

    store.published.SetCurrent(2, 1);
    send(LauncherMessage::kRefreshState, 0, 0);
    send(LauncherMessage::kCheckProgress, shot_state::kCheckCount, shot_state::kCheckPercent);
    all = Save(form, prefix + L"check.png") && all;

    store.published.SetCurrent(5, 1);
    send(LauncherMessage::kRefreshState, 0, 0);
    send(LauncherMessage::kDownloadProgress, static_cast<WPARAM>(shot_state::kUpdateTotal),
         static_cast<LPARAM>(shot_state::kUpdateDone));
    send(LauncherMessage::kDownloadSpeed,
         static_cast<WPARAM>(shot_state::SecondsLeft(
             shot_state::kUpdateTotal, shot_state::kUpdateDone, shot_state::kUpdateSpeed)),
         static_cast<LPARAM>(shot_state::kUpdateSpeed));
    all = Save(form, prefix + L"download.png") && all;
    send(LauncherMessage::kDownloadPaused, 0, 1);
    all = Save(form, prefix + L"download-paused.png") && all;

    store.published.SetCurrent(7, 1);
    send(LauncherMessage::kPreDownloadStatus, 1, 0);
    all = Save(form, prefix + L"predlc-before.png") && all;
    // The title's dots grow by one a tick from none on a fresh page and
    // start again after three: each title is shot with none ("-dots0") and
    // at their longest (three ticks, then one and three more).
    store.published.SetPreDownload(true, 5);
    send(LauncherMessage::kPreDownloadStatus, 2, 0);
    all = Save(form, prefix + L"predlc-check-dots0.png") && all;
    for (int tick = 0; tick < 3; ++tick)
      send(LauncherMessage::kPreDownloadTick, 0, 0);
    all = Save(form, prefix + L"predlc-check.png") && all;
    send(LauncherMessage::kPreDownloadStatus, 2, 1);
    send(LauncherMessage::kDownloadProgress, static_cast<WPARAM>(shot_state::kPreDownloadTotal),
         static_cast<LPARAM>(shot_state::kPreDownloadDone));
    send(LauncherMessage::kPreDownloadTick, 0, 0);
    all = Save(form, prefix + L"predlc-download-dots0.png") && all;
    for (int tick = 0; tick < 3; ++tick)
      send(LauncherMessage::kPreDownloadTick, 0, 0);
    all = Save(form, prefix + L"predlc-download.png") && all;
    send(LauncherMessage::kDownloadPaused, 0, 1);
    all = Save(form, prefix + L"predlc-paused.png") && all;
    // Resuming beside a flow that is not at rest (fetching the patch list)
    // waits for it.
    store.published.SetCurrent(4, 1);
    store.published.SetPreDownload(false, 0);
    ClickPreDownloadButton(form);
    all = Save(form, prefix + L"predlc-waiting.png") && all;
    store.published.SetCurrent(7, 1);
    send(LauncherMessage::kPreDownloadStatus, 3, 0);
    all = Save(form, prefix + L"predlc-finish.png") && all;

    ::DestroyWindow(window);
    tools::Pump(50);
  }
  return shots.Finish(all);
}
