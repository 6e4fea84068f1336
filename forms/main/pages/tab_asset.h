// The asset area's pages ("tab_assets" of the main window). TabAsset is the
// base of the four pages and, by itself, the empty page (index 0, skin
// "main/tab_asset_none.xml"): it binds nothing, raises nothing and shows
// nothing.
//
// A page is made, filled from its skin, added to the tab box and initialised
// by the main window, and owned by the tab box; its control pointers are
// caches into its own subtree, null when the skin lacks the control or it
// has another type. The main window alone chooses the shown page. Thread 0.
#pragma once

#include <string>

#include "ui/box/box.h"

class LauncherStore;

namespace MainComponents {

class TabAsset : public ui::VBox {
 public:
  // `store` is not owned and outlives the page.
  explicit TabAsset(LauncherStore* store) : store_(store) {}

  // Binds the page's controls and handlers.
  virtual void InitControls() {}
  // Forgets the cached controls, before the tab box removes the page.
  virtual void ReleaseControls() {}
  // Re-applies the language texts and resets what the page shows; run on
  // the page the main window has just selected.
  virtual void RefreshTexts() {}
  // Run before RefreshTexts when the page is shown after another one: the
  // flow's reports reach only the shown page, so the page takes from the
  // store what it missed while hidden.
  virtual void TakeStoreState() {}

  // The page's skin, relative to the skin root.
  static constexpr wchar_t kSkin[] = L"main/tab_asset_none.xml";

 protected:
  LauncherStore* store() const { return store_; }

 private:
  LauncherStore* store_;
};

}  // namespace MainComponents
