// MainForm's creation, skin, initialisation, titles and tear-down. The
// message switch lives in main_form_messages.cc, the close request and the
// tray in close_and_tray.cc, the asset area in game_button.cc and the
// pre-download area in predownload_area.cc.
#include "forms/main/main_form.h"

#include <string>

#include "app/launcher_store.h"
#include "base/message_loop.h"
#include "browser/cef_manager.h"
#include "forms/main/notify_tray_data.h"
#include "forms/main/seam_state.h"
#include "ui/box/box.h"
#include "ui/box/list_box.h"
#include "ui/box/tab_box.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/core/event_args.h"
#include "ui/core/event_type.h"
#include "ui/core/ui_globals.h"

constexpr wchar_t MainForm::kClassName[];
constexpr wchar_t MainForm::kWindowText[];
constexpr SIZE MainForm::kSkinSize;
constexpr SIZE MainForm::kWindowUnits;
constexpr wchar_t MainForm::kTrayProperty[];
constexpr wchar_t MainForm::kCefTag[];
constexpr wchar_t MainForm::kPausedTextId[];

namespace {

// The named control when it has the asked type, else null.
template <typename T>
T* Bind(ui::Window* window, const wchar_t* name) {
  return dynamic_cast<T*>(window->FindControlByName(name));
}

HICON LoadLauncherIcon(int cx, int cy) {
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(107),
                                         IMAGE_ICON, cx, cy, LR_SHARED));
}

}  // namespace

MainForm::MainForm(LauncherStore* store) : store_(store) {}

MainForm::~MainForm() = default;

HWND MainForm::CreateAndShow() {
  // A skin that cannot be built fails the creation after the window existed,
  // and its final message has deleted this object already; a creation that
  // never got that far leaves it to be deleted here. Either way the caller is
  // left with nothing to delete.
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  HWND window = Create(nullptr, kWindowText, kStyle, 0, true, ui::Rect());
  if (!window) {
    if (!alive.expired())
      delete this;
    return nullptr;
  }
  // The monitor the window opens on decides the scale (the start took the
  // primary one's); a change lays the built window out again.
  ui::UiGlobals::FitScaleToMonitorOf(window, 0);
  CenterWindow();
  ShowWindow(true, true);
  return window;
}

std::wstring MainForm::GetWindowClassName() const {
  return kClassName;
}

std::wstring MainForm::GetSkinFolder() {
  return L"main";
}

std::wstring MainForm::GetSkinFile() {
  return L"skin.xml";
}

ui::Control* MainForm::CreateControl(const std::wstring& tag) {
  if (tag != kCefTag)
    return nullptr;
  return CreateBrowserControl();
}

void MainForm::InitWindow() {
  HWND window = GetHWND();
  ::SendMessageW(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadLauncherIcon(::GetSystemMetrics(SM_CXICON),
                                                           ::GetSystemMetrics(SM_CYICON))));
  ::SendMessageW(window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadLauncherIcon(::GetSystemMetrics(SM_CXSMICON),
                                                           ::GetSystemMetrics(SM_CYSMICON))));

  BindSkinControls();

  store_->SetMainWindow(window);
  CreateTray();
  RegisterMainFormSeamState();
}

void MainForm::BindSkinControls() {
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot()))
    root->AttachBubbledEvent(
        ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) { return OnRootClick(args); }));

  close_button_ = Bind<ui::ButtonTemplate<ui::Control>>(this, L"btn_close");
  if (close_button_) {
    close_button_->AttachEvent(ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) {
                                 if (args->sender && args->sender->GetName() == L"btn_close")
                                   RequestClose();
                                 return true;
                               }));
  }

  InitTitles();
  InitPosters();
  InitNews();
  InitAssetArea();
  InitPreDownloadArea();
  poster_frame_ = Bind<ui::Box>(this, L"poster_frame");
  InitWebPanel();
  jump_links_ = Bind<ui::HBox>(this, L"jump_links");
  RefreshJumpLinks();
}

void MainForm::InitTitles() {
  title_label_ = Bind<ui::LabelTemplate<ui::Control>>(this, L"wnd_title");
  version_label_ = Bind<ui::LabelTemplate<ui::Control>>(this, L"text_version");
  title_main_label_ = Bind<ui::LabelTemplate<ui::Control>>(this, L"text_title_main");
  title_sub_label_ = Bind<ui::LabelTemplate<ui::Control>>(this, L"text_title_sub");
  RefreshTitles();
}

void MainForm::RefreshTitles() {
  std::string version;
  std::wstring title_main;
  std::wstring title_sub;
  {
    pbase::AutoLock hold(store_->lock);
    version = store_->displayVersion;
    auto main_it = store_->titleTexts.find("title_main");
    if (main_it != store_->titleTexts.end())
      title_main = main_it->second;
    auto sub_it = store_->titleTexts.find("title_sub");
    if (sub_it != store_->titleTexts.end())
      title_sub = sub_it->second;
  }
  if (title_label_)
    title_label_->SetTextId(L"STRING_GAME_TITLE", true);
  if (version_label_)
    version_label_->SetUTF8Text(version);
  if (title_main_label_)
    title_main_label_->SetText(title_main);
  if (title_sub_label_)
    title_sub_label_->SetText(title_sub);
}

LRESULT MainForm::OnSysCommand(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  if (wparam == SC_CLOSE) {
    handled = true;
    RequestClose();
    return 0;
  }
  return ui::WindowImplBase::OnSysCommand(message, wparam, lparam, handled);
}

void MainForm::ReleaseControls() {
  close_button_ = nullptr;
  title_label_ = nullptr;
  version_label_ = nullptr;
  title_main_label_ = nullptr;
  title_sub_label_ = nullptr;

  ClearPosters();
  poster_left_ = nullptr;
  poster_right_ = nullptr;
  ClearNews();
  news_labels_ = nullptr;
  news_pages_ = nullptr;

  ReleaseAssetArea();
  ReleasePreDownloadArea();

  if (poster_frame_) {
    while (poster_frame_->GetCount() > 0)
      poster_frame_->RemoveAt(0);
    poster_frame_ = nullptr;
  }

  webview_ = nullptr;
  webview_debug_ = nullptr;

  if (jump_links_) {
    jump_links_->RemoveAll();
    jump_links_ = nullptr;
  }
}

LRESULT MainForm::OnClose(UINT /*message*/, WPARAM /*wparam*/, LPARAM /*lparam*/, bool& handled) {
  ReleaseControls();
  pux_comp::CefManager::GetInstance()->PostQuitWhenBrowsersClosed(0);

  RemoveTray();

  // Messages the store still has queued for this window are dropped from
  // here on: the handle is gone from the store before the window is.
  HWND window = GetHWND();
  if (store_->GetMainWindow() == window)
    store_->SetMainWindow(nullptr);
  else
    ::RemovePropW(window, L"_TVL_LAUNCHER_");
  ::PostQuitMessage(0);
  // A modal loop of the system under way (a window move, a menu, a folder
  // browser) may take that WM_QUIT for itself and end without passing it
  // on; thread 0's loop is told directly as well, so the launcher never
  // stays behind without a window.
  if (pbase::MessageLoop* loop = pbase::MessageLoop::current())
    loop->Quit();
  handled = false;
  return 0;
}
