// The pre-download area: its four pages in "tab_predlc", the status the
// pre-download state reports, its 500 ms tick, the figures of a running
// pre-download and the answers to the game's pre-download questions.
#include "forms/main/main_form.h"

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/pipeline_hooks.h"
#include "forms/main/pages/predownload_rules.h"
#include "forms/main/pages/tab_predlc.h"
#include "forms/main/pages/tab_predlc_before.h"
#include "forms/main/pages/tab_predlc_download.h"
#include "forms/main/pages/tab_predlc_finish.h"
#include "ui/box/tab_box.h"
#include "ui/core/ui_globals.h"

namespace {

// The skin must be filled in before InitControls, which looks the controls up by name inside the
// page.
template <typename Page>
void AddPreDownloadPage(ui::TabBox* tabs, LauncherStore* store, size_t index) {
  auto* page = new Page(store);
  page->SetOwnerTabBox(tabs);
  ui::UiGlobals::FillBox(page, Page::kSkin, nullptr);
  // A page the tab box refuses still belongs to this function and is deleted unbound.
  if (!tabs->AddAt(page, index)) {
    delete page;
    return;
  }
  page->InitControls();
}

MainComponents::TabPreDlc* ShownPage(ui::TabBox* tabs) {
  // The selection is checked before the cast: -1 as size_t would be a huge index.
  if (!tabs || tabs->GetCurSel() < 0)
    return nullptr;
  return dynamic_cast<MainComponents::TabPreDlc*>(
      tabs->GetItemAt(static_cast<size_t>(tabs->GetCurSel())));
}

// Finds the page by its index whether it is shown or not, so that a hidden one can still be told
// to close its popup.
MainComponents::TabPreDlcDownload* ProgressPage(ui::TabBox* tabs) {
  if (!tabs)
    return nullptr;
  return dynamic_cast<MainComponents::TabPreDlcDownload*>(
      tabs->GetItemAt(MainComponents::kPreDownloadPageDownload));
}

// The progress page when it is the shown one.
MainComponents::TabPreDlcDownload* ShownProgressPage(ui::TabBox* tabs) {
  return dynamic_cast<MainComponents::TabPreDlcDownload*>(ShownPage(tabs));
}

}  // namespace

void MainForm::InitPreDownloadArea() {
  predownload_tabs_ = dynamic_cast<ui::TabBox*>(FindControlByName(L"tab_predlc"));
  // Without the tab box the pointer stays null, and the area's other methods then do nothing or
  // answer with zeros.
  if (!predownload_tabs_)
    return;
  using namespace MainComponents;
  AddPreDownloadPage<TabPreDlc>(predownload_tabs_, store_, kPreDownloadPageNone);
  AddPreDownloadPage<TabPreDlcBefore>(predownload_tabs_, store_, kPreDownloadPageBefore);
  AddPreDownloadPage<TabPreDlcDownload>(predownload_tabs_, store_, kPreDownloadPageDownload);
  AddPreDownloadPage<TabPreDlcFinish>(predownload_tabs_, store_, kPreDownloadPageFinish);
  predownload_tabs_->SelectItem(kPreDownloadPageNone);
}

void MainForm::OnPreDownloadStatus(WPARAM w, LPARAM l) {
  if (!predownload_tabs_)
    return;
  // The index travels in the low 32 bits; the rest of the word is noise.
  const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(w));
  // Selecting comes first, so that the value in l reaches the newly shown page. An index outside 0
  // to 3 changes no page, yet the shown one is still refreshed: 7 keeps the page and passes l to
  // it.
  if (index >= 0 && index <= 3)
    predownload_tabs_->SelectItem(index);
  if (MainComponents::TabPreDlc* page = ShownPage(predownload_tabs_))
    page->RefreshTexts(static_cast<int32_t>(l));
}

void MainForm::OnPreDownloadTick() {
  if (MainComponents::TabPreDlcDownload* shown = ShownProgressPage(predownload_tabs_)) {
    shown->Tick();
    return;
  }
  // Switched away from the progress page: its popup goes with it.
  if (MainComponents::TabPreDlcDownload* page = ProgressPage(predownload_tabs_))
    page->ClosePopup();
}

// A report that arrives while another page is shown is dropped, not kept for later; the same goes
// for sizes.
void MainForm::ShowPreDownloadSpeed(int32_t seconds, int32_t bytes_per_second) {
  if (MainComponents::TabPreDlcDownload* page = ShownProgressPage(predownload_tabs_))
    page->SetRate(seconds, bytes_per_second);
}

void MainForm::ShowPreDownloadSizes(int64_t total, int64_t done) {
  if (MainComponents::TabPreDlcDownload* page = ShownProgressPage(predownload_tabs_))
    page->SetSizes(total, done);
}

void MainForm::SetPreDownloadPaused(LPARAM paused) {
  // The player's pause belongs to the pre-download whichever of its pages
  // is shown: the flow reads it to decide whether to start it again.
  store_->preDownloadPaused = PipelineHooks::DownloadsPaused();
  // Only the shown progress page redraws. One that is hidden keeps its status until a RefreshTexts
  // call after it is selected.
  if (MainComponents::TabPreDlcDownload* page = ShownProgressPage(predownload_tabs_))
    page->SetPaused(static_cast<int32_t>(paused));
}

void MainForm::RefreshPreDownloadTexts(int32_t status) {
  if (MainComponents::TabPreDlc* page = ShownPage(predownload_tabs_))
    page->RefreshTexts(status);
}

// The shown page answers for itself, since each kind has its own code; code 0 goes out when there
// is no page.
void MainForm::ReplyPreDownloadState() {
  if (MainComponents::TabPreDlc* page = ShownPage(predownload_tabs_)) {
    page->ReplyPreDownloadState();
    return;
  }
  store_->NotifyGame(LauncherMessage::kGamePreDownloadState, 0, 0);
}

// The game gets an answer in any case: both values are zero unless the progress page is shown.
void MainForm::ReplyPreDownloadValues() {
  WPARAM total = 0;
  LPARAM done = 0;
  if (MainComponents::TabPreDlcDownload* page = ShownProgressPage(predownload_tabs_)) {
    total = static_cast<WPARAM>(page->total_bytes());
    done = static_cast<LPARAM>(page->done_bytes());
  }
  store_->NotifyGame(LauncherMessage::kGamePreDownloadValues, total, done);
}

void MainForm::ReplyGameSpeed() {
  WPARAM seconds = 0;
  LPARAM speed = 0;
  MainComponents::TabPreDlcDownload* page = ShownProgressPage(predownload_tabs_);
  // The page keeps its last seconds and speed through a pause, so they are sent only when none of
  // the conditions in the page's Held applies. A pause after a report of 500 bytes per second
  // therefore answers 0, not 500.
  if (page && !MainComponents::FlowIsBusyForPreDownload(store_->GetStateSnapshot()) &&
      !PipelineHooks::DownloadsPaused() && page->status() >= 0) {
    seconds = static_cast<WPARAM>(page->remaining_seconds());
    speed = static_cast<LPARAM>(page->speed());
  }
  store_->NotifyGame(LauncherMessage::kGameSpeed, seconds, speed);
}

// Each page closes its popup and drops its control pointers while the controls still exist; only
// then are the pages removed.
void MainForm::ReleasePreDownloadArea() {
  if (predownload_tabs_) {
    for (int32_t i = 0; i < predownload_tabs_->GetCount(); ++i) {
      if (auto* page = dynamic_cast<MainComponents::TabPreDlc*>(
              predownload_tabs_->GetItemAt(static_cast<size_t>(i))))
        page->ReleaseControls();
    }
    predownload_tabs_->RemoveAll();
  }
  // Messages that come after this find no tab box and are ignored or answered with zeros, until
  // InitPreDownloadArea binds one again.
  predownload_tabs_ = nullptr;
}
