/*
 * Finds the picture control, hooks its press, gives it the converted image name and stores the
 * link last.
 */
#include "forms/main/widgets/scroll_page.h"

#include <windows.h>

#include "forms/main/widgets/find_in_box.h"
#include "forms/main/widgets/widget_links.h"
#include "ui/core/string_util.h"

namespace MainComponents {

void ScrollPage::Init(const std::string& picture, const std::string& link) {
  picture_ = FindInBox(this, L"bk_image");
  if (picture_ != nullptr) {
    // The handler reads link_ at press time, so binding it before the link is set works, and a
    // later Init changes the target.
    picture_->AttachEvent(ui::kEvButtonDown, ToWeakCallback([this](ui::EventArgs* args) {
                            if (args->sender == picture_)
                              OpenWidgetLink(link_);
                            return false;
                          }));
    std::wstring image;
    ui::StringUtil::MultiByteToWide(picture, &image, CP_UTF8);
    picture_->SetBackgroundImage(image);
  }
  link_ = link;
}

}  // namespace MainComponents
