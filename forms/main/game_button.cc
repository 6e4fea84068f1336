// The asset area and the game button: the four pages of "tab_assets", which
// page and which button text the update flow and the installed game call for
// (the decision table is in pages/game_button_rules.h), the automatic
// continue and update, the button's click with its analytics, and the
// progress of the check and the download reaching the pages (the check and
// apply reports through a ProgressPacer: at most four redraws a second).
#include "forms/main/main_form.h"

#include <vector>

#include "app/launcher_store.h"
#include "app/pipeline_hooks.h"
#include "app/util/file_util.h"
#include "forms/main/pages/game_button_rules.h"
#include "forms/main/pages/progress_texts.h"
#include "forms/main/pages/tab_asset.h"
#include "forms/main/pages/tab_asset_check.h"
#include "forms/main/pages/tab_asset_download.h"
#include "forms/main/pages/tab_asset_setup.h"
#include "ui/box/tab_box.h"
#include "ui/control/button.h"
#include "ui/core/ui_globals.h"

namespace {

template <typename Page>
void AddAssetPage(ui::TabBox* tabs, LauncherStore* store, size_t index) {
  auto* page = new Page(store);
  ui::UiGlobals::FillBox(page, Page::kSkin, nullptr);
  if (!tabs->AddAt(page, index)) {
    delete page;
    return;
  }
  page->InitControls();
}

MainComponents::TabAsset* ShownAssetPage(ui::TabBox* tabs) {
  const int32_t index = tabs->GetCurSel();
  if (index < 0)
    return nullptr;
  return dynamic_cast<MainComponents::TabAsset*>(tabs->GetItemAt(static_cast<size_t>(index)));
}

}  // namespace

void MainForm::InitAssetArea() {
  game_button_ = dynamic_cast<ui::ButtonTemplate<ui::Control>*>(FindControlByName(L"btn_game"));
  asset_tabs_ = dynamic_cast<ui::TabBox*>(FindControlByName(L"tab_assets"));
  if (!game_button_ || !asset_tabs_)
    return;
  saved_game_button_text_id_.clear();
  AddAssetPage<MainComponents::TabAsset>(asset_tabs_, store_, MainComponents::kAssetPageEmpty);
  AddAssetPage<MainComponents::TabAssetSetup>(asset_tabs_, store_, MainComponents::kAssetPageSetup);
  AddAssetPage<MainComponents::TabAssetDownload>(asset_tabs_, store_,
                                                 MainComponents::kAssetPageDownload);
  AddAssetPage<MainComponents::TabAssetCheck>(asset_tabs_, store_, MainComponents::kAssetPageCheck);
  game_button_->AttachEvent(ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) {
                              return OnGameButtonClick(args);
                            }));
  // Disabled until the first refresh, which the first state of the flow
  // brings within moments.
  game_button_->SetTextId(L"STRING_START_GAME");
  game_button_->SetEnabled(false);
  asset_tabs_->SelectItem(MainComponents::kAssetPageEmpty);
}

void MainForm::RefreshGameButton() {
  if (!game_button_ || !asset_tabs_)
    return;
  MainComponents::GameButtonInputs in;
  in.state = store_->GetStateSnapshot();
  in.downloads_paused = PipelineHooks::DownloadsPaused();
  if (!MainComponents::FlowIsBusy(in.state)) {
    // The files and the running game are looked at only when they matter.
    in.exe_exists = store_->GameExeExists(L"");
    in.has_tmp_map = store_->HasTmpVersionMap();
    in.update_available = store_->IsGameUpdateAvailable();
    in.auto_update = store_->GetEnvConfig().autoUpdate;
    in.update_error_pending = store_->errorShown.load();
    in.box_open = store_->msgBoxOpen.load() > 0;
    in.box_shown = store_->msgBoxShown.load();
    in.game_running = store_->IsGameRunning();
    in.start_asked = store_->FlowStartAsked();
  }
  const MainComponents::GameButtonDecision decision = MainComponents::DecideGameButton(in);
  if (!decision.text_id.empty())
    game_button_->SetTextId(decision.text_id, decision.clear_text);
  // The report goes with the start the store took: a refresh that comes
  // before thread 1 has taken a start asked meanwhile (on this thread or by
  // thread 1's own re-check) asks and reports nothing.
  if (decision.automatic_start != MainComponents::GameStart::kNone &&
      store_->StartGameUpdate(true, true)) {
    MainComponents::ReportStart(store_, decision.automatic_start);
  }
  game_button_->SetEnabled(decision.enabled);
  // A report still waiting belongs to the page shown until now; the next
  // page's first report is drawn at once.
  check_pacer_.Restart();
  const int32_t shown_before = asset_tabs_->GetCurSel();
  asset_tabs_->SelectItem(decision.page);
  if (MainComponents::TabAsset* page = ShownAssetPage(asset_tabs_)) {
    if (asset_tabs_->GetCurSel() != shown_before)
      page->TakeStoreState();
    page->RefreshTexts();
  }
}

bool MainForm::OnGameButtonClick(ui::EventArgs* args) {
  if (!game_button_ || !args || args->sender != game_button_)
    return true;
  // The button is disabled by the first refresh after the new state is
  // published; a second click of a double click can come before that, while
  // the start is still asked or the flow already runs. It starts nothing.
  if (store_->FlowStartAsked() || MainComponents::FlowIsBusy(store_->GetStateSnapshot()))
    return true;
  std::vector<int32_t> free_slots;
  if (store_->CountRunningGames(&free_slots) > 0) {
    store_->ShowMsgBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_ERROR_EXCEED_MAX_GAME_INSTANCE",
                       L"", L"STRING_CONFIRM", nullptr, false);
    return true;
  }
  const MainComponents::GameStart start = MainComponents::StartForTextId(game_button_->GetTextId());
  bool asked = false;
  switch (start) {
    case MainComponents::GameStart::kInstall:
      if (!store_->CheckInstallDiskSpace(nullptr))
        return true;
      FileUtil::CreateDirectories(store_->GetEnvConfig().gamePath);
      asked = store_->StartGameUpdate(true, false);
      break;
    case MainComponents::GameStart::kPlay:
      asked = store_->StartGameUpdate(true, false);
      break;
    case MainComponents::GameStart::kContinue:
    case MainComponents::GameStart::kUpdate:
      asked = store_->StartGameUpdate(true, true);
      break;
    case MainComponents::GameStart::kNone:
      return true;
  }
  if (asked)
    MainComponents::ReportStart(store_, start);
  return true;
}

void MainForm::OnCheckProgress(WPARAM w, LPARAM p) {
  if (!game_button_ || !asset_tabs_)
    return;
  check_count_ = w;
  check_percent_ = p;
  check_pacer_.Report(p >= 100);
}

void MainForm::ShowCheckProgress() {
  if (!game_button_ || !asset_tabs_)
    return;
  const WPARAM w = check_count_;
  const LPARAM p = check_percent_;
  MainComponents::TabAsset* page = ShownAssetPage(asset_tabs_);
  ui::Progress* bar = nullptr;
  if (auto* check = dynamic_cast<MainComponents::TabAssetCheck*>(page)) {
    if (check->check_label())
      check->check_label()->SetText(MainComponents::FormatCheckCount(static_cast<uint64_t>(w)));
    bar = check->progress();
  } else if (auto* download = dynamic_cast<MainComponents::TabAssetDownload*>(page)) {
    // Files are being applied: nothing can be paused any more.
    if (download->pause_button())
      download->pause_button()->SetVisibleAnimated(false);
    bar = download->progress();
  } else {
    return;
  }
  if (bar)
    bar->SetValue(static_cast<double>(p));
}

namespace {

// The download page when it is the shown one: figures for a page the player
// does not see are not written (the page shown next starts from its own).
MainComponents::TabAssetDownload* DownloadPage(ui::TabBox* tabs) {
  return dynamic_cast<MainComponents::TabAssetDownload*>(ShownAssetPage(tabs));
}

}  // namespace

void MainForm::ShowAssetSpeed(int32_t seconds, double bytes_per_second) {
  if (!asset_tabs_)
    return;
  if (MainComponents::TabAssetDownload* page = DownloadPage(asset_tabs_))
    page->SetSpeed(seconds, bytes_per_second);
}

void MainForm::ShowAssetProgress(int64_t total, int64_t done) {
  if (!asset_tabs_)
    return;
  if (MainComponents::TabAssetDownload* page = DownloadPage(asset_tabs_))
    page->SetProgress(total, done);
}

void MainForm::SetAssetPagePaused(LPARAM paused) {
  if (!asset_tabs_)
    return;
  if (MainComponents::TabAssetDownload* page = DownloadPage(asset_tabs_))
    page->SetPaused(paused == 1);
}

void MainForm::ReleaseAssetArea() {
  check_pacer_.Cancel();
  if (game_button_ && asset_tabs_) {
    for (int32_t i = 0; i < asset_tabs_->GetCount(); ++i) {
      if (auto* page = dynamic_cast<MainComponents::TabAsset*>(
              asset_tabs_->GetItemAt(static_cast<size_t>(i))))
        page->ReleaseControls();
    }
    asset_tabs_->RemoveAll();
  }
  game_button_ = nullptr;
  asset_tabs_ = nullptr;
}
