// The link row "jump_links": one image button per jump link of the common
// configuration; a click opens the link's address through the store and
// reports the click.
#include <string>
#include <vector>

#include "app/content_items.h"
#include "app/launcher_store.h"
#include "forms/main/main_form.h"
#include "ui/box/box.h"
#include "ui/control/button.h"
#include "ui/core/event_args.h"
#include "ui/core/event_type.h"
#include "ui/core/language_table.h"
#include "ui/core/state_image.h"
#include "ui/core/string_util.h"

namespace {

std::wstring Wide(const std::string& text) {
  std::wstring wide;
  ui::StringUtil::MultiByteToWide(text, &wide, CP_UTF8);
  return wide;
}

}  // namespace

// Rebuilds the row from the store's current list; an empty list leaves the row empty.
void MainForm::RefreshJumpLinks() {
  if (!jump_links_)
    return;
  jump_links_->RemoveAll();
  std::vector<JumpLinkInfo> links;
  {
    // Copied under the lock, so the lock is released before any control is built and `link` stays
    // valid even if the store's list changes during the loop.
    pbase::AutoLock hold(store_->lock);
    links = store_->jumpLinks;
  }
  for (size_t i = 0; i < links.size(); ++i) {
    const JumpLinkInfo& link = links[i];
    auto* button = new ui::ButtonTemplate<ui::Control>();
    button->SetFixedWidth(ui::kSizeAuto);
    button->SetFixedHeight(ui::kSizeAuto);
    button->SetHorAlignType(ui::kHorAlignCenter);
    button->SetVerAlignType(ui::kVerAlignCenter);
    button->SetBackgroundImage(Wide(link.NormalImage));
    button->animator().SetFadeHot(true);
    button->SetStateImage(ui::kStateImageBackground, ui::kControlStateHot, Wide(link.HotImage));
    button->RelayoutSelf();
    // The key travels on the button itself: the click handler reads it back from the sender,
    // because `link` refers into the local `links`, which is gone by the time of a click.
    button->SetUTF8DataId(link.linkKey);
    button->SetCursorType(ui::kCursorHand);
    button->AttachEvent(ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) {
                          if (!args->sender)
                            return true;
                          const std::string key = args->sender->GetUTF8DataId();
                          store_->OpenUrl(key, true);
                          // The prefix is dropped for the report only: "Forum_news" is reported as
                          // "news", while OpenUrl gets the full key. Other keys are reported
                          // unchanged.
                          const std::string prefix = "Forum_";
                          store_->ReportUiClick("community",
                                                key.compare(0, prefix.size(), prefix) == 0
                                                    ? key.substr(prefix.size())
                                                    : key);
                          return true;
                        }));
    if (!link.Tooltips.empty())
      button->SetUTF8ToolTipTextId(link.Tooltips);
    // The row was emptied above, so index i appends and keeps the list's order.
    jump_links_->AddAt(button, i);
  }
}
