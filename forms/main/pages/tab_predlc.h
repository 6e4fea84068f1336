// The pre-download area's pages ("tab_predlc" of the main window).
// TabPreDlc is the base of the four pages and, by itself, the empty page
// (index 0, skin "main/tab_predlc_none.xml"): it shows nothing and tells the
// game there is no pre-download (state code 0).
//
// A page is made by the main window, given its owner tab box, filled from
// its skin, added to the tab box and initialised; the tab box owns it. The
// pipeline chooses the shown page through the main window
// (LauncherMessage::kPreDownloadStatus); a page never selects another.
// Control pointers are caches into the page's own subtree. Thread 0.
#pragma once

#include <stdint.h>

#include "ui/box/box.h"

class LauncherStore;

namespace ui {
class TabBox;
}

namespace MainComponents {

class TabPreDlc : public ui::VBox {
 public:
  // `store` is not owned and outlives the page.
  explicit TabPreDlc(LauncherStore* store) : store_(store) {}

  static constexpr wchar_t kSkin[] = L"main/tab_predlc_none.xml";

  virtual void InitControls() {}
  virtual void ReleaseControls() {}
  // The value of a status message (or kRefreshTextsOnly after a language
  // change).
  virtual void RefreshTexts(int32_t /*value*/) {}
  // Answers the game's question for the pre-download state.
  virtual void ReplyPreDownloadState();

  void SetOwnerTabBox(ui::TabBox* owner) { owner_ = owner; }
  ui::TabBox* owner_tab_box() const { return owner_; }

 protected:
  LauncherStore* store() const { return store_; }
  // Sends the game `code` (kGamePreDownloadState, wParam 0).
  void SendCode(int32_t code);
  // The flow's busy test of the pre-download pages, from the store's
  // published snapshot.
  bool FlowIsBusy() const;
  // The busy notice ("STRING_ERROR_DLC_OCCUPIED").
  void ShowBusyBox();
  // The player asked for the pre-download: the wish is recorded and the
  // pre-download starts at once when the flow is at rest (true). Otherwise
  // (false) it starts when the flow comes to rest, and the page shows that
  // it waits.
  bool RequestPreDownload();

 private:
  LauncherStore* store_;
  ui::TabBox* owner_ = nullptr;
};

// True when `control` is `box` or lies inside it.
bool IsInside(ui::Control* control, ui::Box* box);

}  // namespace MainComponents
