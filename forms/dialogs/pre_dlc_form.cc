/*
 * Shows two sizes read once as the window is set up, the bytes to fetch and the bytes free, and
 * passes the player's choice to Answer. InitWindow does all the filling and nothing refreshes the
 * figures afterwards. A missing control or a failed drive query costs only its own figure; the
 * question can still be answered.
 */
#include "forms/dialogs/pre_dlc_form.h"

#include <memory>
#include <utility>

#include "app/disk_check.h"
#include "app/launcher_store.h"
#include "app/util/launcher_path.h"
#include "app/util/utf8_path.h"
#include "forms/dialogs/size_text.h"
#include "ui/box/box.h"

PreDlcForm::PreDlcForm(LauncherStore* store) : store_(store) {}

PreDlcForm::~PreDlcForm() = default;

void PreDlcForm::InitWindow() {
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(
        ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) { return OnClicked(args); }));
  }
  size_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_size_value"));
  // Both values are emptied first, so text from the skin can't be taken for a real figure. The
  // space label stays empty if the path conversion or the query below fails.
  if (size_label_)
    size_label_->SetText(std::wstring());
  space_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_space_value"));
  if (space_label_)
    space_label_->SetText(std::wstring());

  if (store_->GetEnvConfig().languageType == kArabicLanguageType) {
    MirrorRow(L"size_box", L"text_size_value", L"text_size_title");
    MirrorRow(L"space_box", L"text_space_value", L"text_space_title");
  }

  if (size_label_)
    size_label_->SetText(DialogText::SizeText(store_->preDownloadTotalBytes.load()));
  // The store's drive query (the system's, or a test's), on the drive that
  // will hold the pre-download.
  std::wstring folder;
  uint64_t free_bytes = 0;
  // The const reference also keeps the chosen query alive until the end of the function if the
  // conditional has to build a temporary.
  const DiskCheck::FreeSpaceQuery& query =
      store_->freeSpaceQuery ? store_->freeSpaceQuery : DiskCheck::QuerySystemFreeSpace;
  // The order of the tests matters: the conversion fills the folder that the query then reads.
  if (space_label_ && FileUtil::Utf8ToWidePath(LauncherPath::PreDownloadDir(), &folder) &&
      query(folder, &free_bytes)) {
    space_label_->SetText(DialogText::SizeText(free_bytes));
  }
}

// The names are those of controls in the skin. A missing row is left alone; with only one of the
// two labels found, the row is still right-aligned but nothing is swapped.
void PreDlcForm::MirrorRow(const wchar_t* row, const wchar_t* value, const wchar_t* title) {
  auto* box = dynamic_cast<ui::Box*>(FindControlByName(row));
  if (!box)
    return;
  // Set before the first layout pass, so none is asked for here.
  box->SetHorAlignType(ui::kHorAlignRight);
  ui::Control* value_label = FindControlByName(value);
  ui::Control* title_label = FindControlByName(title);
  if (value_label && title_label)
    box->SwapItems(value_label, title_label);
}

bool PreDlcForm::OnClicked(ui::EventArgs* args) {
  if (!args || !args->sender)
    return true;
  const std::wstring& name = args->sender->GetName();
  if (name == L"btn_confirm")
    OnConfirm();
  else if (name == L"btn_cancel" || name == L"btn_close")
    OnCancel();
  return true;
}

void PreDlcForm::OnConfirm() {
  Answer(1);
}

void PreDlcForm::OnCancel() {
  Answer(0);
}
