#include "ui/box/tab_box.h"

#include <cwchar>
#include <memory>

#include "ui/control/control_animator.h"
#include "ui/core/animation_player.h"
#include "ui/core/test_seam.h"
#include "ui/core/window.h"

namespace ui {

namespace {

// Scripts read the selected page through the test seam; registered with the
// first tab box, which is before any window can describe one.
void RegisterSeamDescriber() {
  static const bool registered = [] {
    TestSeam::AddDescriber([](Control* control, SeamFields* fields) {
      if (auto* tab_box = dynamic_cast<TabBox*>(control))
        fields->Add("selected", tab_box->GetCurSel());
    });
    return true;
  }();
  (void)registered;
}

}  // namespace

TabBox::TabBox(Layout* layout) : Box(layout) {
  RegisterSeamDescriber();
}

void TabBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"selectedid")
    current_sel_ = static_cast<int32_t>(std::wcstol(value.c_str(), nullptr, 10));
  else if (name == L"fadeswitch")
    fade_switch_ = value == L"true";
  else
    Box::SetAttribute(name, value);
}

void TabBox::MakeReachable(Control* page) {
  page->SetMouseEnabled(true);
  if (auto* box = dynamic_cast<Box*>(page))
    box->SetMouseChildEnabled(true);
  page->SetAlpha(255);
  page->Invalidate();
}

void TabBox::MakeUnreachable(Control* page) {
  page->SetMouseEnabled(false);
  if (auto* box = dynamic_cast<Box*>(page))
    box->SetMouseChildEnabled(false);
  page->SetAlpha(0);
  page->Invalidate();
}

void TabBox::HideAsNonSelected(Control* page) {
  if (!fade_switch_)
    page->SetVisibleAnimated(false);
  MakeUnreachable(page);
}

void TabBox::HideTabItem(int32_t index) {
  if (Control* page = index >= 0 ? GetItemAt(static_cast<size_t>(index)) : nullptr)
    MakeUnreachable(page);
}

bool TabBox::Add(Control* page) {
  // Box::Add appends through the virtual AddAt, whose selection shift is
  // not for an append: the box's own AddAt directly.
  if (!Box::AddAt(page, static_cast<size_t>(GetCount())))
    return false;
  const int32_t index = GetItemIndex(page);
  if (current_sel_ == -1 && page->IsVisible())
    current_sel_ = index;
  if (current_sel_ != index || !page->IsVisible())
    HideAsNonSelected(page);
  return true;
}

bool TabBox::AddAt(Control* page, size_t index) {
  if (!Box::AddAt(page, index))
    return false;
  if (current_sel_ == -1 && page->IsVisible()) {
    current_sel_ = GetItemIndex(page);
    return true;
  }
  if (current_sel_ != -1 && current_sel_ >= static_cast<int32_t>(index))
    ++current_sel_;
  HideAsNonSelected(page);
  return true;
}

bool TabBox::Remove(Control* page) {
  if (page == nullptr)
    return false;
  const int32_t index = GetItemIndex(page);
  if (!Box::Remove(page))
    return false;
  if (index == current_sel_) {
    if (GetCount() == 0) {
      current_sel_ = -1;
      RelayoutAncestor();
    } else {
      // Page 0 takes the place quietly: a removal is no choice of the user.
      current_sel_ = 0;
      Control* first = GetItemAt(0);
      if (!fade_switch_)
        first->SetVisibleAnimated(true);
      MakeReachable(first);
      RelayoutAncestor();
    }
  } else if (index < current_sel_) {
    --current_sel_;
  }
  return true;
}

bool TabBox::RemoveAt(size_t index) {
  Control* page = GetItemAt(index);
  return page != nullptr && Remove(page);
}

void TabBox::RemoveAll() {
  current_sel_ = -1;
  Box::RemoveAll();
  RelayoutAncestor();
}

bool TabBox::SelectItem(int32_t index) {
  if (index < 0 || index >= GetCount())
    return false;
  const int32_t old = current_sel_;
  if (index == old)
    return true;
  current_sel_ = index;
  const bool forward = index >= old;
  for (int32_t i = 0; i < GetCount(); ++i) {
    Control* page = GetItemAt(static_cast<size_t>(i));
    if (i == index) {
      MakeReachable(page);
      if (fade_switch_)
        SlideIn(page, forward);
      else
        page->SetVisibleAnimated(true);
    } else if (i == old) {
      if (fade_switch_) {
        SlideOut(page, forward);
      } else {
        MakeUnreachable(page);
        page->SetVisibleAnimated(false);
      }
    } else {
      HideTabItem(i);
      if (!fade_switch_)
        page->SetVisibleAnimated(false);
    }
  }
  if (window_ != nullptr) {
    window_->SetNextTabControl(true);
    SendEvent(kEvSelect, static_cast<WPARAM>(index), static_cast<LPARAM>(old));
  }
  return true;
}

void TabBox::SlideIn(Control* page, bool forward) {
  const int32_t width = GetPos(true).Width();
  ControlAnimator& animator = page->animator();
  animator.SetFadeInOutX(true, true);
  AnimationPlayer* player = animator.GetPlayer(kAnimationInoutXFromRight);
  player->SetStartValue(forward ? -width : width);
  player->SetEndValue(0);
  player->SetAccelerationFactor(kTabSlideAcceleration);
  player->SetCompleteCallback(nullptr);
  player->Start();
}

void TabBox::SlideOut(Control* page, bool forward) {
  const int32_t width = GetPos(true).Width();
  ControlAnimator& animator = page->animator();
  animator.SetFadeInOutX(true, true);
  AnimationPlayer* player = animator.GetPlayer(kAnimationInoutXFromRight);
  player->SetStartValue(0);
  player->SetEndValue(forward ? width : -width);
  player->SetAccelerationFactor(kTabSlideAcceleration);
  // The completion follows the page, not its index: removals during the
  // slide move the pages. The player belongs to the page, so the page is
  // alive whenever the completion runs; the selected page is never made
  // unreachable, and a page that went to another box is no longer ours.
  player->SetCompleteCallback(ToWeakCallback([this, page] {
    const Box* parent = page->GetParent();
    if (parent == nullptr || (parent == this && GetItemIndex(page) != current_sel_))
      MakeUnreachable(page);
  }));
  player->Start();
}

}  // namespace ui
