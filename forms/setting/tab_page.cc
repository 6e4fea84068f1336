#include "forms/setting/tab_page.h"

#include "ui/core/window.h"

namespace SettingComponents {

ui::Control* FindIn(ui::Box* box, const std::wstring& name) {
  if (box == nullptr || name.empty())
    return nullptr;
  std::wstring wanted = name;
  return box->FindControl(&ui::Window::MatchControlName, &wanted, 0);
}

void TabLabel::BindLabel() {
  label_ = FindInAs<ui::Label>(this, L"tab_name");
}

void TabPage::InitPage(const std::wstring& name, SettingForm* form) {
  SetName(name);
  form_ = form;
}

void TabPage::ReleaseControls() {
  form_ = nullptr;
}

}  // namespace SettingComponents
