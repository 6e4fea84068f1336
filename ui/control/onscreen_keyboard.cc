/*
 * Settles the system touch keyboard on the visibility asked for last. A request only stores the
 * wanted flag and queues a one-shot timer check. The check reads the keyboard window's style,
 * stops if it already agrees, and otherwise posts a close or toggles the keyboard through COM,
 * with starting the keyboard program as the fallback. The window, COM, environment and launch
 * calls go through the platform object, so replacing it redirects them together.
 */
#include "ui/control/onscreen_keyboard.h"

#include <objbase.h>
#include <shellapi.h>

#include <vector>

#include "ui/core/dpi_manager.h"
#include "ui/core/timer_manager.h"

namespace ui {
namespace {

// The keyboard's invocation object: its fourth method (the first after
// IUnknown's) toggles the keyboard for a window.
constexpr CLSID kTipInvocationClass = {0x4CE576FA,
                                       0x83DC,
                                       0x4F88,
                                       {0x95, 0x1C, 0x9D, 0x07, 0x82, 0xB4, 0xE3, 0x76}};
constexpr IID kTipInvocationInterface = {0x37C994E7,
                                         0x432B,
                                         0x4834,
                                         {0xA2, 0xF7, 0xDC, 0xE1, 0xF1, 0x3B, 0x83, 0x4B}};

struct ITipInvocation : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Toggle(HWND window) = 0;
};

class SystemKeyboardPlatform : public OnScreenKeyboardPlatform {
 public:
  HWND FindKeyboardWindow() override { return ::FindWindowW(L"IPTip_Main_Window", nullptr); }
  LONG GetStyle(HWND window) override { return ::GetWindowLongW(window, GWL_STYLE); }
  void PostClose(HWND window) override { ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }
  bool ToggleThroughComObject() override {
    // The pointer starts null and stays null when creation fails, so it alone tells whether an
    // object was made. COM has to be initialised on the calling thread for the creation to
    // succeed.
    ITipInvocation* tip = nullptr;
    ::CoCreateInstance(kTipInvocationClass, nullptr, CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                       kTipInvocationInterface, reinterpret_cast<void**>(&tip));
    if (!tip)
      return false;
    tip->Toggle(::GetDesktopWindow());
    tip->Release();
    return true;
  }
  std::wstring GetEnvironment(const wchar_t* name) override {
    // Without a buffer the call returns the size needed, terminating null included, and 0 for an
    // unset variable.
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
      return std::wstring();
    std::vector<wchar_t> buffer(size + 1, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, buffer.data(), size + 1);
    // On success the length excludes the null: a value of 5 characters gives size 6, then length
    // 5. A length above size means the variable grew between the two calls and the buffer was not
    // filled, so that case ends as an empty string too.
    return length > 0 && length <= size ? std::wstring(buffer.data(), length) : std::wstring();
  }
  void OpenProgram(const std::wstring& path) override {
    ::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
  }
};

}  // namespace

std::wstring TabTipPath(const std::wstring& common_program_files) {
  if (common_program_files.empty())
    return L"C:\\\\Program Files\\Common Files\\microsoft shared\\ink\\TabTip.exe";
  return common_program_files + L"\\microsoft shared\\ink\\TabTip.exe";
}

OnScreenKeyboardManager* OnScreenKeyboardManager::GetInstance() {
  static OnScreenKeyboardManager instance;
  return &instance;
}

OnScreenKeyboardManager::OnScreenKeyboardManager()
    : platform_(std::make_unique<SystemKeyboardPlatform>()) {}

void OnScreenKeyboardManager::ShowOSK(bool show) {
  if (supported_ < 0)
    supported_ = IsWindows6OrGreater(2) ? 1 : 0;
  if (!supported_)
    return;
  requested_visible_ = show;
  TimerManager& timers = timers_ ? *timers_ : TimerManager::GetInstance();
  // Each request queues its own check, and a check compares with the flag as it stands when it
  // runs. A show followed at once by a hide leaves two checks that both want the keyboard hidden.
  timers.AddTimer(GetWeakFlag(), ToWeakCallback([this] { CheckKeyboard(); }), 10, 1);
}

void OnScreenKeyboardManager::CheckKeyboard() {
  HWND window = platform_->FindKeyboardWindow();
  // No window counts as hidden, and no style is read then.
  const bool shown = window && IsKeyboardStyleShown(platform_->GetStyle(window));
  // This return has to come before the toggle, which flips whatever state it finds: a second check
  // for an already shown keyboard would hide it again.
  if (shown == requested_visible_)
    return;
  if (shown) {
    // Looked up again: the keyboard may have gone in between.
    if (HWND again = platform_->FindKeyboardWindow())
      platform_->PostClose(again);
    return;
  }
  if (!platform_->ToggleThroughComObject())
    StartTabTip();
}

void OnScreenKeyboardManager::StartTabTip() {
  platform_->OpenProgram(TabTipPath(platform_->GetEnvironment(L"CommonProgramW6432")));
}

void OnScreenKeyboardManager::SetPlatformForTesting(
    std::unique_ptr<OnScreenKeyboardPlatform> platform) {
  platform_ = platform ? std::move(platform) : std::make_unique<SystemKeyboardPlatform>();
  supported_ = -1;
}

void OnScreenKeyboardManager::ResetForTesting() {
  // Drops the checks still queued.
  ReleaseWeakFlag();
  requested_visible_ = false;
  supported_ = -1;
}

}  // namespace ui
