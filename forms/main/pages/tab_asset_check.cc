/*
 * Finds the check page's label and bar and empties both, so the page shows no old count before the
 * main window writes the first one.
 */
#include "forms/main/pages/tab_asset_check.h"

#include "forms/main/widgets/find_in_box.h"

namespace MainComponents {

void TabAssetCheck::InitControls() {
  check_label_ = FindInBoxAs<ui::Label>(this, L"text_check_asset");
  if (check_label_)
    check_label_->SetText(L"");
  progress_ = FindInBoxAs<ui::Progress>(this, L"progress");
  if (progress_) {
    progress_->SetValue(0);
    progress_->Invalidate();
  }
}

void TabAssetCheck::ReleaseControls() {
  check_label_ = nullptr;
  progress_ = nullptr;
}

}  // namespace MainComponents
