/*
 * Supplies the pages' window table with the real forms. Both modal openers give the new form its
 * result callback before ShowModal runs, and the popup is wrapped in a handle that pairs a raw
 * form pointer with the form's weak flag.
 */
#include "forms/main/pages/page_windows.h"

#include <utility>

#include "app/launcher_store.h"
#include "base/weak_callback.h"
#include "forms/dialogs/pre_dlc_form.h"
#include "forms/dialogs/pre_dlc_popup_form.h"
#include "forms/dialogs/setup_path_form.h"
#include "ui/control/label.h"

namespace MainComponents {
namespace {

// The popup window deletes itself after its final message, so the page's
// handle to it checks the window's weak flag before every use.
class PopupHandle : public PreDownloadPopup {
 public:
  PopupHandle() : form_(new PreDlcPopupForm(LauncherStore::GetInstance())) {
    // `form_` is not cleared when the window deletes itself, so this flag alone tells whether the
    // pointer may still be used.
    alive_ = form_->GetWeakFlag();
  }
  // After an earlier Close the flag is already reset, and this call does nothing.
  ~PopupHandle() override { Close(1); }

  void ShowAt(HWND /*owner*/,
              const ui::Rect& area,
              const std::wstring& size_text,
              const std::wstring& time_text,
              const std::wstring& speed_text) override {
    if (alive_.expired())
      return;
    const RECT anchor = {area.left, area.top, area.right, area.bottom};
    // A popup that cannot be shown is gone already.
    form_->ShowAt(anchor, size_text, time_text, speed_text);
  }
  void SetSizeText(const std::wstring& size_text) override {
    if (alive_.expired())
      return;
    if (auto* label = dynamic_cast<ui::Label*>(form_->FindControlByName(L"text_dlc_size")))
      label->SetText(size_text);
  }
  void SetTimeAndSpeed(const std::wstring& time_text, const std::wstring& speed_text) override {
    if (!alive_.expired())
      form_->SetTimeAndSpeed(time_text, speed_text);
  }
  void Close(int32_t result) override {
    if (alive_.expired())
      return;
    PreDlcPopupForm* form = form_;
    // Dropped before the form goes, so a second Close, the destructor's included, returns early
    // instead of touching the form again.
    alive_.reset();
    // Without a window no final message comes to make the form delete itself, so it is deleted
    // directly.
    if (form->GetHWND())
      form->Close(static_cast<UINT>(result));
    else
      delete form;
  }

 private:
  PreDlcPopupForm* form_;
  std::weak_ptr<pbase::WeakFlag> alive_;
};

PageWindows MakeProgramWindows() {
  PageWindows windows;
  windows.open_setup_path = [](HWND owner, WindowResult result) {
    auto* form = new SetupPathForm(LauncherStore::GetInstance());
    form->SetResultCallback(std::move(result));
    return form->ShowModal(owner);
  };
  windows.open_predownload_confirm = [](HWND owner, WindowResult result) {
    auto* form = new PreDlcForm(LauncherStore::GetInstance());
    form->SetResultCallback(std::move(result));
    return form->ShowModal(owner);
  };
  windows.make_popup = []() -> std::unique_ptr<PreDownloadPopup> {
    return std::make_unique<PopupHandle>();
  };
  return windows;
}

}  // namespace

PageWindows& GetPageWindows() {
  // Built once, at the first call, and handed out by reference: an entry replaced through it stays
  // replaced for later callers.
  static PageWindows windows = MakeProgramWindows();
  return windows;
}

}  // namespace MainComponents
