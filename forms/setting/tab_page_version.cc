/*
 * Shows the launcher and game versions and starts updates or opens the legal texts on a click.
 * RefreshState does the repeated work: it enables both update buttons by the same rule and
 * rebuilds both labels from the store's current versions. The update handlers close the settings
 * window first and then start the work through the store, reporting it only if the start
 * succeeded.
 */
#include "forms/setting/tab_page_version.h"

#include <windows.h>

#include <string>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/util/text_fill.h"
#include "forms/setting/setting_form.h"
#include "forms/setting/setting_rules.h"
#include "ui/core/language_table.h"

namespace SettingComponents {

namespace {

// The versions are narrow texts from the version maps; they are shown as
// the system code page reads them.
std::wstring Widen(const std::string& text) {
  // MultiByteToWideChar fails on a length of zero, so empty text is answered here.
  if (text.empty())
    return std::wstring();
  // The first call only measures. The length is passed explicitly, so no terminator is counted and
  // the string gets exactly the converted units.
  const int length =
      ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0)
    return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

// The label's text is limited as a 260-unit buffer with its terminator.
constexpr size_t kMaxLabelUnits = 259;

}  // namespace

std::wstring VersionLabelText(const std::wstring& format, const std::string& version) {
  // The cut comes after the version is filled in, so it limits the whole label: 300 units become
  // 259.
  std::wstring text = TextFill::FillOne(format, Widen(version));
  if (text.size() > kMaxLabelUnits)
    text.resize(kMaxLabelUnits);
  return text;
}

void TabPageVersion::InitPage(const std::wstring& name, SettingForm* form) {
  TabPage::InitPage(name, form);
  launcher_update_ = BindClick(L"btn_launcher_update", [this] { OnLauncherUpdate(); });
  game_update_ = BindClick(L"btn_game_update", [this] { OnGameUpdate(); });
  launcher_version_ = FindInAs<ui::Label>(this, L"label_launcher_version");
  game_version_ = FindInAs<ui::Label>(this, L"label_game_version");
  if (launcher_version_)
    launcher_version_->SetText(L"");
  if (game_version_)
    game_version_->SetText(L"");
  for (const wchar_t* link : {L"btn_agreement", L"btn_privacy"}) {
    // Each callback keeps its own copy of the name, because it runs long after the loop variable
    // has moved on.
    const std::wstring button_name = link;
    BindClick(button_name, [this, button_name] { OnLinkClick(button_name); });
  }
  RefreshState();
}

void TabPageVersion::ReleaseControls() {
  launcher_update_ = nullptr;
  game_update_ = nullptr;
  launcher_version_ = nullptr;
  game_version_ = nullptr;
  TabPage::ReleaseControls();
}

void TabPageVersion::RefreshState() {
  if (!form_)
    return;
  LauncherStore* store = form_->store();
  const bool enabled = SettingRules::UpdateActionsEnabled(store->GetStateSnapshot());
  if (launcher_update_)
    launcher_update_->SetEnabled(enabled);
  if (game_update_)
    game_update_->SetEnabled(enabled);
  std::string launcher_version;
  std::string game_version;
  {
    // The lock covers only the copying of the two strings, so that both belong to the same moment.
    // Converting them and setting the labels happens after it is released.
    pbase::AutoLock hold(store->lock);
    launcher_version = store->launcherVersion;
    game_version = store->displayVersion;
  }
  const std::wstring format = ui::LanguageTable::GetInstance()->GetText(L"STRING_VERSION_LABEL");
  if (launcher_version_)
    launcher_version_->SetText(VersionLabelText(format, launcher_version));
  if (game_version_)
    game_version_->SetText(VersionLabelText(format, game_version));
}

void TabPageVersion::OnLauncherUpdate() {
  if (!form_)
    return;
  // Cancel closes the window, so form and store are held in locals and the button is disabled
  // beforehand; after Cancel only the store is used.
  SettingForm* form = form_;
  LauncherStore* store = form->store();
  if (launcher_update_)
    launcher_update_->SetEnabled(false);
  form->Cancel();
  // Reported with the check it asked: none while another start is not yet
  // taken.
  if (store->StartLauncherUpdateCheck()) {
    store->ReportLauncherDetail("21", "", "", "");
    store->ReportAttribution("click_launch_update_launcher", "", "", "");
  }
}

void TabPageVersion::OnGameUpdate() {
  if (!form_)
    return;
  SettingForm* form = form_;
  LauncherStore* store = form->store();
  // A running game that can be brought to the front ends the action here: the settings close, the
  // main window is told to hide to the tray and no update starts. In the other cases the update
  // goes on.
  if (store->IsGameRunning() && store->BringGameToFront()) {
    form->Cancel();
    store->NotifyMainWindow(LauncherMessage::kHideToTray, 0, 0);
    return;
  }
  if (game_update_)
    game_update_->SetEnabled(false);
  form->Cancel();
  if (store->StartGameUpdate(true, true)) {
    store->ReportLauncherDetail("20", "", "", "");
    store->ReportAttribution("click_launch_update_game", "", "", "");
  }
}

void TabPageVersion::OnLinkClick(const std::wstring& button_name) {
  if (!form_)
    return;
  // A name other than "btn_agreement" opens the privacy text, which is enough for the two names
  // InitPage binds.
  form_->store()->OpenUrl(button_name == L"btn_agreement" ? "Service" : "Privacy", true);
}

}  // namespace SettingComponents
