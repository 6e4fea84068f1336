/*
 * Caches the name and underline, then drives the name's hot state from the whole element's enter
 * and leave events.
 */
#include "forms/main/widgets/tab_label.h"

#include "forms/main/widgets/find_in_box.h"

namespace MainComponents {

void TabLabel::InitControls() {
  name_ = FindInBoxAs<ui::Label>(this, L"tab_name");
  line_ = FindInBox(this, L"tab_line");
  AttachEvent(ui::kEvMouseEnter, ToWeakCallback([this](ui::EventArgs*) {
                if (name_ != nullptr) {
                  name_->SetHotAlpha(255);
                  name_->SetState(ui::kControlStateHot);
                  name_->Invalidate();
                }
                return false;
              }));
  AttachEvent(ui::kEvMouseLeave, ToWeakCallback([this](ui::EventArgs*) {
                // Selection is read as the pointer leaves: a tab chosen while hovered stays lit,
                // and a later deselection does not run this handler.
                if (name_ != nullptr && !IsSelected()) {
                  name_->SetHotAlpha(0);
                  name_->SetState(ui::kControlStateNormal);
                  name_->Invalidate();
                }
                return false;
              }));
}

}  // namespace MainComponents
