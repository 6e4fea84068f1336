// Start-up, shut-down and skin reload of the framework's global state, with
// the process's DPI awareness and the reporter of skin failures.

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <utility>

#include "ui/control/control.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/timer_manager.h"
#include "ui/core/ui_globals.h"
#include "ui/core/user32_entries.h"
#include "ui/core/window.h"
#include "ui/markup/layout_cache.h"
#include "ui/render/gdiplus_session.h"
#include "ui/render/render_factory.h"

namespace ui {

namespace {

// The language files of a reload always come from here, whatever the
// resource root is.
const wchar_t kReloadArchiveLangFolder[] = L"resources\\lang\\";
const wchar_t kReloadDiskLangFolder[] = L".\\resources\\lang\\";

struct Lifecycle {
  std::unique_ptr<GdiplusSession> gdiplus;
  std::unique_ptr<IRenderFactory> render_factory;
  UiGlobals::GlobalResourceLoader global_loader = nullptr;
  UiGlobals::ErrorReporter reporter;
  std::wstring default_text_color = L"textdefaultcolor";
  std::wstring default_disabled_text_color = L"textdefaultdisablecolor";
};

Lifecycle& L() {
  static Lifecycle lifecycle;
  return lifecycle;
}

// Per-monitor awareness where the system has it, the system-wide kind
// otherwise; the DPI manager learns whether either took.
void BecomeDpiAware() {
  DpiManager* dpi = DpiManager::GetInstance();
  if (dpi->IsDpiAware())
    return;
  if (!IsWindows6OrGreater(0)) {
    dpi->SetDpiAware(true);
    return;
  }
  const User32Entries& user32 = User32Entries::Get();
  bool done = user32.set_process_dpi_awareness && user32.set_process_dpi_awareness(2) == 0;
  if (!done)
    done = user32.set_process_dpi_aware && user32.set_process_dpi_aware() != FALSE;
  dpi->SetDpiAware(done);
}

}  // namespace

void UiGlobals::Startup(const std::wstring& resource_root,
                        CreateControlCallback create_control,
                        const std::wstring& theme_folder,
                        const std::wstring& language) {
  L().render_factory = std::make_unique<RenderFactory_GdiPlus>();
  SetResourcePath(resource_root + theme_folder);
  SetCreateControlCallback(std::move(create_control));
  BecomeDpiAware();
  // Before any font or skin is made: the primary monitor, where a window
  // opens, decides first; each window checks its own monitor once it is
  // placed (FitScaleToMonitorOf).
  if (DpiManager::GetInstance()->IsDpiAware()) {
    HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    DpiManager::GetInstance()->SetScale(ScaleForMonitor(primary, 0));
  }
  if (!L().gdiplus)
    L().gdiplus = std::make_unique<GdiplusSession>();
  ProbeConfiguredFontFaces();
  LoadGlobalResource();
  SetLanguage(language);
  LoadLanguageFile(resource_root + L"lang\\", resource_root + L"lang\\");
  ::InitCommonControls();
}

void UiGlobals::Shutdown() {
  CloseResourceZip();
  L().render_factory.reset();
  ClearWindowList();
  // The timers' window belongs to this thread: a UI started later on another
  // thread gets its own.
  TimerManager::ReleaseInstance();
  RemoveAllNamedResources();
  ClearImageCache();
  L().gdiplus.reset();
}

bool UiGlobals::IsStarted() {
  return L().render_factory != nullptr;
}

IRenderFactory* UiGlobals::GetRenderFactory() {
  return L().render_factory.get();
}

void UiGlobals::ReloadSkin(const std::wstring& resource_path, std::function<void()> done) {
  RemoveAllNamedResources();
  for (Window* window : GetWindows()) {
    if (Control* root = window->GetRoot())
      root->ClearImageCache();
  }
  ClearImageCache();
  // Rows, pages and child boxes built from now on read the reloaded skin.
  ClearLayoutCache();
  if (!resource_path.empty())
    SetResourcePath(resource_path);
  LoadGlobalResource();
  LoadLanguageFile(kReloadArchiveLangFolder, kReloadDiskLangFolder);
  if (done) {
    done();
    done = nullptr;
  }
  for (Window* window : GetWindows()) {
    if (Control* root = window->GetRoot())
      root->Invalidate();
  }
}

void UiGlobals::SetGlobalResourceLoader(GlobalResourceLoader loader) {
  L().global_loader = loader;
}

void UiGlobals::LoadGlobalResource() {
  if (L().global_loader)
    L().global_loader();
}

void UiGlobals::SetDefaultTextColor(const std::wstring& name) {
  L().default_text_color = name;
}

const std::wstring& UiGlobals::GetDefaultTextColor() {
  return L().default_text_color;
}

void UiGlobals::SetDefaultDisabledTextColor(const std::wstring& name) {
  L().default_disabled_text_color = name;
}

const std::wstring& UiGlobals::GetDefaultDisabledTextColor() {
  return L().default_disabled_text_color;
}

void UiGlobals::SetErrorReporter(ErrorReporter reporter) {
  L().reporter = std::move(reporter);
}

const UiGlobals::ErrorReporter& UiGlobals::GetErrorReporter() {
  return L().reporter;
}

void UiGlobals::ReportError(const std::wstring& caption, const std::wstring& text) {
  if (L().reporter) {
    L().reporter(caption, text);
    return;
  }
  ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR);
}

}  // namespace ui
