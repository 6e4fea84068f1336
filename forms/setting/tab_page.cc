/*
 * Finds named controls inside a list element and wires buttons to callbacks for the pages built on
 * it. BindClick moves the callback into the button's click handler, so whatever it captures must
 * stay valid as long as the page does.
 */
#include "forms/setting/tab_page.h"

#include <utility>

#include "ui/core/event_args.h"
#include "ui/core/window.h"

namespace SettingComponents {

ui::Control* FindIn(ui::Box* box, const std::wstring& name) {
  // An empty name finds nothing instead of being passed to the matcher.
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

ui::Button* TabPage::BindClick(const std::wstring& name, std::function<void()> on_click) {
  auto* button = FindInAs<ui::Button>(this, name);
  if (!button)
    return nullptr;
  button->AttachEvent(ui::kEvClick,
                      ToWeakCallback([button, on_click = std::move(on_click)](ui::EventArgs* args) {
                        if (args->sender == button)
                          on_click();
                        return true;
                      }));
  return button;
}

void TabPage::ReleaseControls() {
  // Handlers test form_ before using it, so clearing it turns later events into no-ops.
  form_ = nullptr;
}

}  // namespace SettingComponents
