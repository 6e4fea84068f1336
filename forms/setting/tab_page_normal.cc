/*
 * Shows the general settings and writes what the user changes into the form's working copy.
 * InitPage sets each control from its current value before attaching handlers, so the initial
 * state is not taken for a user change. Choices are written as soon as they are made, while a
 * speed is corrected during typing and written only when the field loses focus or gets a return.
 * The rewriting_ flag is shared by both speed fields and keeps the page's own text changes out of
 * the typing handler.
 */
#include "forms/setting/tab_page_normal.h"

#include <string.h>

#include <string>
#include <vector>

#include "app/data/language_tables.h"
#include "app/launcher_store.h"
#include "forms/setting/setting_form.h"
#include "forms/setting/setting_rules.h"
#include "ui/box/list_box.h"
#include "ui/control/check_box.h"
#include "ui/control/combo.h"
#include "ui/control/label_format.h"
#include "ui/control/option.h"
#include "ui/control/rich_edit.h"
#include "ui/control/scroll_bar.h"
#include "ui/core/language_table.h"

namespace SettingComponents {

namespace {

// Binds a pair of options to one flag of the copy: `on` selected means true.
void BindFlagPair(TabPage* page,
                  SettingForm** form,
                  ui::Option* on,
                  ui::Option* off,
                  bool EnvConfig::*flag) {
  // The handlers hold the address of the page's form pointer, not its value. They read it when the
  // event arrives, so once ReleaseControls has cleared it they change nothing. Each option handles
  // only its own selection, and between them the two selections cover true and false.
  on->AttachEvent(ui::kEvSelect, page->ToWeakCallback([on, form, flag](ui::EventArgs* args) {
    if (args->sender != on)
      return true;
    if (*form)
      (*form)->settings().*flag = true;
    return true;
  }));
  off->AttachEvent(ui::kEvSelect, page->ToWeakCallback([off, form, flag](ui::EventArgs* args) {
    if (args->sender != off)
      return true;
    if (*form)
      (*form)->settings().*flag = false;
    return true;
  }));
}

// A check box or option keeps the button's centred text whatever "align"
// adds; on this page the text starts beside its mark, so it is left-aligned
// here (the skin gives it the room).
template <typename T>
void AlignBesideMark(T* control) {
  if (!control)
    return;
  // Left alignment is simply the absence of the centre and right bits, so both are cleared before
  // the vertical and single-line bits are added. The other style bits are kept.
  const uint32_t style = control->GetTextStyle() & ~(ui::kTextCenter | ui::kTextRight);
  control->SetTextStyle(style | ui::kTextVCenter | ui::kTextSingleLine);
}

}  // namespace

void TabPageNormal::InitPage(const std::wstring& name, SettingForm* form) {
  // The base call comes first because BindLanguage and BindSpeedGroup use form_ without testing
  // it.
  TabPage::InitPage(name, form);
  const EnvConfig& copy = form->settings();
  BindLanguage();

  if (ui::Control* tip = FindIn(this, L"speed_tip"))
    tip->SetToolTipTextId(L"STRING_DOWNLOAD_LIMIT_TIP");
  if (ui::Control* tip = FindIn(this, L"predlc_speed_tip"))
    tip->SetToolTipTextId(L"STRING_PREDLC_LIMIT_TIP");

  start_ = FindInAs<ui::CheckBox>(this, L"checkbox_start");
  if (start_) {
    start_->SetSelected(copy.automaticStart, false);
    ui::CheckBox* start = start_;
    // One check box carries both values, so it needs a handler for select and another for
    // unselect, unlike the option pairs below.
    start_->AttachEvent(ui::kEvSelect, ToWeakCallback([this, start](ui::EventArgs* args) {
                          if (args->sender == start && form_)
                            form_->settings().automaticStart = true;
                          return true;
                        }));
    start_->AttachEvent(ui::kEvUnselect, ToWeakCallback([this, start](ui::EventArgs* args) {
                          if (args->sender == start && form_)
                            form_->settings().automaticStart = false;
                          return true;
                        }));
  }

  tray_ = FindInAs<ui::Option>(this, L"option_trayicon");
  exit_ = FindInAs<ui::Option>(this, L"option_exit");
  if (tray_ && exit_) {
    // Exactly one option of the pair starts selected: closeToHide true selects the tray option,
    // false the exit option.
    tray_->SetSelected(copy.closeToHide, false);
    exit_->SetSelected(!copy.closeToHide, false);
    BindFlagPair(this, &form_, tray_, exit_, &EnvConfig::closeToHide);
  }

  auto_on_ = FindInAs<ui::Option>(this, L"option_on");
  auto_off_ = FindInAs<ui::Option>(this, L"option_off");
  if (auto_on_ && auto_off_) {
    auto_on_->SetSelected(copy.autoUpdate, false);
    auto_off_->SetSelected(!copy.autoUpdate, false);
    BindFlagPair(this, &form_, auto_on_, auto_off_, &EnvConfig::autoUpdate);
  }

  // start_ may be null here, which AlignBesideMark accepts, as it does for options missing from
  // the skin.
  AlignBesideMark(start_);
  for (const wchar_t* name : {L"option_trayicon", L"option_exit", L"option_on", L"option_off",
                              L"option_nolimit_speed", L"predlc_option_nolimit_speed"}) {
    AlignBesideMark(FindInAs<ui::Option>(this, name));
  }

  // The last argument chooses the settings the group works on: false for downloadLimit and
  // downloadSpeed, true for predlcLimit and predlcSpeed.
  BindSpeedGroup(L"option_nolimit_speed", L"option_limit_speed", L"text_speed", false);
  BindSpeedGroup(L"predlc_option_nolimit_speed", L"predlc_option_limit_speed", L"predlc_text_speed",
                 true);
  RefreshState();
}

void TabPageNormal::BindLanguage() {
  if (ui::Control* group = FindIn(this, L"vbox_set_language"))
    group->SetVisibleAnimated(true);
  language_ = FindInAs<ui::Combo>(this, L"combo_set_language");
  if (!language_)
    return;
  ui::LanguageTable* texts = ui::LanguageTable::GetInstance();
  // Rows are added in LanguageRows order, so a row's position matches what LanguageRowOf returns.
  // The data id carries the language index instead: the second row has position 1 and data id "6".
  for (int32_t index : SettingRules::LanguageRows()) {
    auto* row = new ui::ListContainerElement();
    row->SetClass(L"language_item");
    row->SetDataId(std::to_wstring(index));
    // The index goes straight into the table, which therefore needs an entry for every listed
    // language, up to 17. The id is widened char by char, which is right only for plain ASCII ids.
    const char* id = kLanguageNameIds[index];
    row->SetText(texts->GetText(std::wstring(id, id + strlen(id))));
    language_->Add(row);
  }
  // The store's language, not the copy's: the list shows what runs now.
  const int32_t running = form_->store()->GetEnvConfig().languageType;
  const int32_t row = SettingRules::LanguageRowOf(running);
  // Selected before the select handler is attached below, so showing the running language does not
  // write it into the copy.
  language_->SelectItem(row);
  ui::ListBox* list = language_->GetListBox();
  if (list) {
    // Without a scroll range the list is given its own position again before the row's place is
    // read. The row's distance from the list's top then becomes the scroll offset: a row at 340 in
    // a list at 100 scrolls to 240.
    if (ui::ScrollBar* bar = list->GetVerticalScrollBar(); !bar || bar->GetScrollRange() <= 0) {
      list->SetPos(list->GetPos());
      if (ui::Control* chosen = list->GetItemAt(static_cast<size_t>(row)))
        list->SetScrollPosY(chosen->GetPos().top - list->GetPos().top);
    }
    list->AttachEvent(
        ui::kEvSelect, ToWeakCallback([this, list](ui::EventArgs* args) {
          if (args->sender != list || !form_)
            return true;
          const int32_t selected = list->GetCurSel();
          if (ui::Control* chosen =
                  selected >= 0 ? list->GetItemAt(static_cast<size_t>(selected)) : nullptr) {
            // Data ids are the decimal language indices the page gave its rows.
            const std::wstring data = chosen->GetDataId();
            // These tests keep std::stoi from throwing: the text is not empty, holds digits only
            // and is at most 99. The count check below then rejects numbers that are no language.
            if (!data.empty() && data.size() <= 2 &&
                data.find_first_not_of(L"0123456789") == std::wstring::npos) {
              const int32_t index = std::stoi(data);
              if (index < kLanguageCount)
                form_->settings().languageType = index;
            }
          }
          return false;
        }));
  }
}

void TabPageNormal::BindSpeedGroup(const std::wstring& nolimit_name,
                                   const std::wstring& limit_name,
                                   const std::wstring& field_name,
                                   bool predownload) {
  auto* nolimit = FindInAs<ui::Option>(this, nolimit_name);
  auto* limit = FindInAs<ui::Option>(this, limit_name);
  auto* field = FindInAs<ui::RichEdit>(this, field_name);
  // Checked before anything is changed, so an incomplete group keeps the state its markup gave it.
  if (!nolimit || !limit || !field)
    return;
  const EnvConfig& copy = form_->settings();
  const bool limited = predownload ? copy.predlcLimit : copy.downloadLimit;
  const int32_t speed = predownload ? copy.predlcSpeed : copy.downloadSpeed;
  nolimit->SetSelected(!limited, false);
  limit->SetSelected(limited, false);
  rewriting_ = true;
  field->SetText(std::to_wstring(speed));
  rewriting_ = false;
  // The field can be edited only while the limit option is selected; the two select handlers below
  // keep it that way.
  field->SetEnabled(limited);

  limit->AttachEvent(
      ui::kEvSelect, ToWeakCallback([this, limit, field, predownload](ui::EventArgs* args) {
        if (args->sender != limit)
          return true;
        // Both arms name a bool field of the copy, so the assignment lands in the one that
        // predownload picks.
        if (form_)
          (predownload ? form_->settings().predlcLimit : form_->settings().downloadLimit) = true;
        field->SetEnabled(true);
        return true;
      }));
  nolimit->AttachEvent(
      ui::kEvSelect, ToWeakCallback([this, nolimit, field, predownload](ui::EventArgs* args) {
        if (args->sender != nolimit)
          return true;
        if (form_)
          (predownload ? form_->settings().predlcLimit : form_->settings().downloadLimit) = false;
        field->SetEnabled(false);
        return true;
      }));
  field->AttachEvent(ui::kEvTextChange, ToWeakCallback([this, field](ui::EventArgs* args) {
                       if (args->sender == field)
                         OnSpeedTextChange(field);
                       return true;
                     }));
  // One commit serves both losing focus and return. Running it twice in a row is harmless, because
  // the second run finds the text already corrected and stores the same value.
  auto commit = [this, field, predownload](ui::EventArgs* args) {
    if (args->sender == field)
      OnSpeedCommit(field, predownload);
    return true;
  };
  field->AttachEvent(ui::kEvKillFocus, ToWeakCallback(commit));
  field->AttachEvent(ui::kEvReturn, ToWeakCallback(commit));
}

void TabPageNormal::OnSpeedTextChange(ui::RichEdit* field) {
  if (rewriting_)
    return;
  const std::wstring text = field->GetText();
  // The field may stay empty while the player retypes a number; the minimum is filled in only on
  // commit.
  if (text.empty())
    return;
  // "20000" becomes "10240" and "12a" becomes "12", while "abc" comes back unchanged and is not
  // rewritten.
  const std::wstring shown = SettingRules::SpeedTextWhileTyping(text);
  if (shown == text)
    return;
  // The flag works only for a change event raised before SetText returns, so it must enclose the
  // call.
  rewriting_ = true;
  field->SetText(shown);
  rewriting_ = false;
}

void TabPageNormal::OnSpeedCommit(ui::RichEdit* field, bool predownload) {
  // "5" and an empty field both commit 100, and "0500" commits 500 and is shown as "500".
  const int32_t value = SettingRules::SpeedValueOnCommit(field->GetText());
  const std::wstring shown = std::to_wstring(value);
  if (field->GetText() != shown) {
    rewriting_ = true;
    field->SetText(shown);
    rewriting_ = false;
  }
  // The handlers of this page write the speed nowhere else, so a number still being typed is not
  // yet in the copy.
  if (form_)
    (predownload ? form_->settings().predlcSpeed : form_->settings().downloadSpeed) = value;
}

void TabPageNormal::CloseDropDown() {
  if (language_)
    language_->Deactivate();
}

void TabPageNormal::ReleaseControls() {
  // After this CloseDropDown does nothing, and the base call clears form_, which stops the
  // handlers from writing to the copy.
  language_ = nullptr;
  start_ = nullptr;
  tray_ = exit_ = auto_on_ = auto_off_ = nullptr;
  TabPage::ReleaseControls();
}

}  // namespace SettingComponents
