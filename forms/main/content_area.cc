// MainForm's poster carousel and news tabs, built from the store's poster and
// news lists into the skin's "scroll_pages" / "dot_list" (with the arrows
// "btn_scroll_left" / "btn_scroll_right") and "tab_labels" / "tab_pages".
// The shipped skin has none of these controls and the store fills neither
// list, so every operation checks its controls first; a skin and a store that
// provide them get the full behaviour.
//
// The carousel turns by itself every two seconds. A manual change (an arrow,
// a dot) holds it still for kPosterHoldOffTicks ticks, so the player gets a
// moment with the poster chosen. The timer runs only while there is more
// than one poster and the window is not hidden in the tray: with none or one
// there is nothing to turn, nobody sees a hidden carousel, and an idle window
// must not wake up for nothing. Thread 0, timer included.
#include <string>
#include <vector>

#include "app/content_items.h"
#include "app/launcher_store.h"
#include "base/thread_registry.h"
#include "forms/main/main_form.h"
#include "forms/main/widgets/scroll_dot.h"
#include "forms/main/widgets/scroll_page.h"
#include "forms/main/widgets/tab_label.h"
#include "forms/main/widgets/tab_page.h"
#include "ui/box/list_box.h"
#include "ui/box/list_container_element.h"
#include "ui/box/tab_box.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/scroll_bar.h"
#include "ui/core/event_args.h"
#include "ui/core/event_type.h"
#include "ui/core/ui_globals.h"

namespace {

constexpr int kUiThread = 0;

template <typename T>
T* Bind(ui::Window* window, const wchar_t* name) {
  return dynamic_cast<T*>(window->FindControlByName(name));
}

// Sets or clears a list element's selected look without asking its list and
// without an event.
void SetSelectedFlag(ui::ListContainerElement* element, bool selected) {
  if (selected)
    element->ui::OptionTemplate<ui::Box>::SetSelected(true, false);
  else
    element->ClearSelectedFlag();
}

}  // namespace

// Posters

void MainForm::InitPosters() {
  poster_list_ = Bind<ui::ListBox>(this, L"scroll_pages");
  if (poster_list_) {
    // The carousel turns only by its own timer, its arrows and its dots.
    if (ui::ScrollBar* bar = poster_list_->GetHorizontalScrollBar())
      bar->SetInheritedVisible(false);
    poster_list_->SetKeyboardEnabled(false);
    poster_list_->SetMouseWheelEnabled(false);
  }
  dot_list_ = Bind<ui::ListBox>(this, L"dot_list");
  if (dot_list_)
    dot_list_->AttachEvent(ui::kEvSelect, ToWeakCallback([this](ui::EventArgs* args) {
                             return OnPosterDotEvent(args);
                           }));
  poster_left_ = Bind<ui::ButtonTemplate<ui::Control>>(this, L"btn_scroll_left");
  poster_right_ = Bind<ui::ButtonTemplate<ui::Control>>(this, L"btn_scroll_right");
  if (poster_left_)
    poster_left_->AttachEvent(ui::kEvClick, ToWeakCallback([this](ui::EventArgs*) {
                                if (dot_list_ && dot_list_->GetCurSel() > 0) {
                                  SelectPoster(dot_list_->GetCurSel() - 1, true);
                                  poster_hold_off_ = kPosterHoldOffTicks;
                                }
                                return true;
                              }));
  if (poster_right_)
    poster_right_->AttachEvent(
        ui::kEvClick, ToWeakCallback([this](ui::EventArgs*) {
          if (dot_list_ && dot_list_->GetCurSel() < dot_list_->GetCount() - 1) {
            SelectPoster(dot_list_->GetCurSel() + 1, true);
            poster_hold_off_ = kPosterHoldOffTicks;
          }
          return true;
        }));
  current_poster_ = -1;
  poster_hold_off_ = -1;
  RefreshPosters();
}

void MainForm::RefreshPosters() {
  if (!poster_list_ || !dot_list_)
    return;
  ClearPosters();
  std::vector<PosterInfo> posters;
  {
    pbase::AutoLock hold(store_->lock);
    posters = store_->posters;
  }
  for (size_t i = 0; i < posters.size(); ++i) {
    auto* dot = new MainComponents::ScrollDot();
    ui::UiGlobals::FillBoxWithCache(dot, L"main/scroll_dot.xml", nullptr);
    dot_list_->InsertElementAt(dot, i);
    dot->BindControls();
    auto* page = new MainComponents::ScrollPage();
    ui::UiGlobals::FillBoxWithCache(page, L"main/scroll_page.xml", nullptr);
    poster_list_->InsertElementAt(page, i);
    page->Init(posters[i].image, posters[i].linkKey);
  }
  for (ui::ButtonTemplate<ui::Control>* arrow : {poster_left_, poster_right_}) {
    if (arrow)
      arrow->SetVisibleAnimated(!posters.empty());
  }
  if (!posters.empty())
    SelectPoster(0, false);
  UpdatePosterTimer();
}

void MainForm::ClearPosters() {
  if (!poster_list_ || !dot_list_)
    return;
  StopPosterTimer();
  dot_list_->RemoveAll();
  poster_list_->RemoveAll();
  current_poster_ = -1;
  poster_hold_off_ = -1;
}

void MainForm::SelectPoster(int32_t index, bool animate) {
  if (!poster_list_ || !dot_list_)
    return;
  const int32_t count = dot_list_->GetCount();
  if (index < 0 || index >= count)
    return;
  dot_list_->SelectItem(index, true, false);
  for (int32_t i = 0; i < count; ++i) {
    auto* dot = dynamic_cast<MainComponents::ScrollDot*>(dot_list_->GetItemAt(i));
    if (!dot)
      continue;
    SetSelectedFlag(dot, i == index);
    // The disabled look of a dot is the filled one.
    if (ui::Control* button = dot->GetDot())
      button->SetEnabled(i != index);
  }
  const int32_t x = index * poster_list_->GetHorizontalScrollUnit();
  const int32_t position = poster_list_->GetScrollPos().width;
  if (x > position)
    poster_list_->LineRight(x - position, animate);
  else
    poster_list_->LineLeft(position - x, animate);
  current_poster_ = index;
  if (count > 1) {
    if (poster_left_)
      poster_left_->SetEnabled(index > 0);
    if (poster_right_)
      poster_right_->SetEnabled(index < count - 1);
  } else {
    if (poster_left_)
      poster_left_->SetEnabled(false);
    if (poster_right_)
      poster_right_->SetEnabled(false);
  }
}

void MainForm::ShowNextPoster() {
  if (!poster_list_ || !dot_list_)
    return;
  const int32_t count = poster_list_->GetCount();
  if (count > 0)
    SelectPoster((current_poster_ + 1) % count, true);
}

bool MainForm::OnPosterDotEvent(ui::EventArgs* args) {
  if (!poster_list_ || !dot_list_ || !args->sender || args->sender->GetName() != L"dot_list")
    return false;
  const int32_t selection = dot_list_->GetCurSel();
  if (selection >= 0 && dot_list_->GetItemAt(selection)) {
    SelectPoster(selection, true);
    poster_hold_off_ = kPosterHoldOffTicks;
  }
  return false;
}

void MainForm::OnPosterTimer() {
  if (poster_hold_off_ < 0)
    ShowNextPoster();
  else
    --poster_hold_off_;
}

void MainForm::UpdatePosterTimer() {
  const bool due = poster_list_ && dot_list_ && dot_list_->GetCount() > 1 && !hidden_to_tray_;
  if (!due)
    StopPosterTimer();
  else if (!poster_timer_running_)
    StartPosterTimer();
}

void MainForm::StartPosterTimer() {
  StopPosterTimer();
  poster_timer_running_ = true;
  pbase::ThreadRegistry::PostRepeatedTask(
      kUiThread,
      poster_timer_flag_.ToWeakCallback(std::function<void()>([this] { OnPosterTimer(); })),
      poster_interval_, -1);
}

void MainForm::StopPosterTimer() {
  poster_timer_flag_.Cancel();
  poster_timer_running_ = false;
}

// News

void MainForm::InitNews() {
  news_labels_ = Bind<ui::ListBox>(this, L"tab_labels");
  if (news_labels_)
    news_labels_->AttachEvent(ui::kEvSelect, ToWeakCallback([this](ui::EventArgs* args) {
                                return OnNewsTabEvent(args);
                              }));
  news_pages_ = Bind<ui::TabBox>(this, L"tab_pages");
  RefreshNews();
}

void MainForm::RefreshNews() {
  if (!news_labels_ || !news_pages_)
    return;
  ClearNews();
  std::vector<NewsCategory> categories;
  {
    pbase::AutoLock hold(store_->lock);
    categories = store_->newsItems;
  }
  for (size_t i = 0; i < categories.size(); ++i) {
    auto* label = new MainComponents::TabLabel();
    ui::UiGlobals::FillBoxWithCache(label, L"main/tab_label.xml", nullptr);
    news_labels_->InsertElementAt(label, i);
    label->InitControls();
    if (ui::Label* name = label->GetNameLabel())
      name->SetUTF8Text(categories[i].name);
    label->AttachEvent(ui::kEvButtonDown, ToWeakCallback([this](ui::EventArgs* args) {
                         return OnNewsTabEvent(args);
                       }));
    auto* page = new MainComponents::TabPage();
    ui::UiGlobals::FillBoxWithCache(page, L"main/tab_page.xml", nullptr);
    news_pages_->AddAt(page, i);
    for (const auto& item : categories[i].items)
      page->AddNews(item[0], item[1], item[2], item[3]);
  }
  if (!categories.empty())
    SelectNewsTab(0);
}

void MainForm::ClearNews() {
  if (!news_labels_ || !news_pages_)
    return;
  news_labels_->RemoveAll();
  for (int32_t i = 0; i < news_pages_->GetCount(); ++i) {
    if (auto* page = dynamic_cast<ui::Box*>(news_pages_->GetItemAt(i)))
      page->RemoveAll();
  }
  news_pages_->RemoveAll();
}

bool MainForm::OnNewsTabEvent(ui::EventArgs* args) {
  if (!news_labels_ || !news_pages_ || !args->sender)
    return false;
  ui::Control* item = nullptr;
  if (args->type == ui::kEvSelect && args->sender->GetName() == L"tab_labels") {
    if (news_labels_->GetCurSel() >= 0)
      item = news_labels_->GetItemAt(news_labels_->GetCurSel());
  } else if (args->type == ui::kEvButtonDown)
    item = dynamic_cast<MainComponents::TabLabel*>(args->sender);
  if (item) {
    const int32_t index = news_labels_->GetItemIndex(item);
    if (index >= 0)
      SelectNewsTab(index);
  }
  return false;
}

void MainForm::SelectNewsTab(int32_t index) {
  if (!news_labels_ || !news_pages_)
    return;
  const int32_t count = news_pages_->GetCount();
  if (index < 0 || index >= count)
    return;
  for (int32_t i = 0; i < count; ++i) {
    auto* label = dynamic_cast<MainComponents::TabLabel*>(news_labels_->GetItemAt(i));
    if (!label)
      continue;
    SetSelectedFlag(label, i == index);
    // The skin gives the disabled name the highlight colour.
    if (ui::Label* name = label->GetNameLabel())
      name->SetEnabled(i != index);
    if (ui::Control* line = label->GetLine())
      line->SetVisible(i == index);
  }
  news_pages_->SelectItem(index);
}
