#include "app/main_thread.h"

#include <windows.h>

#include "app/font_util.h"
#include "app/language_text.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/misc_thread.h"
#include "app/pipeline_hooks.h"
#include "app/self_update/self_update.h"
#include "app/startup_trace.h"
#include "app/util/utf8_path.h"
#include "base/message_loop.h"
#include "base/thread_registry.h"
#include "browser/async_modal_runner_manager.h"
#include "forms/dialogs/skinned_box_presenter.h"
#include "forms/main/main_form.h"
#include "ui/core/language_table.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/ui_globals.h"

constexpr pbase::TimeDelta MainThread::kTickDelay;

MainThread::MainThread(LauncherStore* store)
    : pbase::FrameworkThread("MainThread"), store_(store) {}

MainThread::~MainThread() {
  misc_thread_.reset();
}

void MainThread::RunOnCurrentThread() {
  RunOnCurrentThreadWithLoop(pbase::MessageLoop::kUILoop, nullptr);
}

void MainThread::Init() {
  StartupTrace::Record("MainThread::Init/LoadStartupData");
  store_->LoadStartupData();

  StartupTrace::Record("MainThread::Init/RegisterThread 0");
  pbase::ThreadRegistry::RegisterThread(kThreadId);

  // Start returns once MiscThread's own start-up has finished; when the
  // thread cannot start, the launcher goes on without a worker.
  StartupTrace::Record("MainThread::Init/start MiscThread");
  misc_thread_.reset();
  misc_thread_ = std::make_unique<MiscThread>(store_);
  if (misc_thread_->Start())
    StartupTrace::Record("MainThread::Init/MiscThread started");

  StartupTrace::Record("MainThread::Init/language code");
  std::wstring language;
  FileUtil::Utf8ToWidePath(store_->GetEnvConfig().language, &language);

  StartupTrace::Record("MainThread::Init/OpenSkinArchive");
  store_->OpenSkinArchive();

  StartupTrace::Record("MainThread::Init/start UI framework");
  // Before any window is built: an outside archive the skin cannot be built
  // from gives way to the embedded one.
  store_->LoadSkin([this, &language] { StartUiFramework(language); });

  StartupTrace::Record("MainThread::Init/LoadCommonConfig");
  store_->LoadCommonConfig();

  StartupTrace::Record("MainThread::Init/post 500 ms tick");
  LauncherStore* store = store_;
  auto tick = [store]() { store->NotifyMainWindow(LauncherMessage::kPreDownloadTick, 0, 0); };
  pbase::ThreadRegistry::PostRepeatedTask(kThreadId, ToWeakCallback(tick), kTickDelay, -1);

  StartupTrace::Record("MainThread::Init/create main window");
  // The store's boxes (the pipeline's errors, the close confirmation, the
  // close choice) are shown as the skinned message and options boxes.
  box_presenter_ = std::make_unique<SkinnedBoxPresenter>();
  store_->SetBoxPresenter(box_presenter_.get());
  // The window owns itself; a failed creation has deleted it already.
  main_window_ = (new MainForm(store_))->CreateAndShow();
  if (!main_window_) {
    // Without a main window nothing could ever end the UI loop, and the
    // launcher would hold the single-instance guard invisibly for ever.
    StartupTrace::Record("MainThread::Init/no main window");
    ::PostQuitMessage(0);
  }
}

void MainThread::Cleanup() {
  // Any system dialog still open on a modal runner's thread (the exit
  // request ended them already; this is for a loop ended otherwise) ends
  // here, within a bound, and not in exit()'s static clean-up.
  pux_comp::AsyncModalRunnerManager::GetInstance()->CloseAll();
  // The window has normally closed for good already (its close takes it out
  // of the store) and deleted itself. When the loop ended otherwise, it is
  // closed now, so its tray icon and the launcher's property still go.
  if (main_window_ && store_->GetMainWindow() == main_window_ && ::IsWindow(main_window_))
    ::SendMessageW(main_window_, WM_CLOSE, 0, 0);
  if (store_->GetMainWindow() == main_window_)
    store_->SetMainWindow(nullptr);
  main_window_ = nullptr;
  store_->SetBoxPresenter(nullptr);
  box_presenter_.reset();

  StartupTrace::Record("MainThread::Cleanup/shut down UI framework");
  ShutdownUiFramework();

  StartupTrace::Record("MainThread::Cleanup/SaveInstallLog");
  store_->SaveInstallLog();

  StartupTrace::Record("MainThread::Cleanup/stop download manager");
  PipelineHooks::ClearDownloadManagerRunning();

  // Thread 1 finishes its current tick and the tasks already queued, runs its
  // own clean-up and ends; its pending tick is dropped unrun.
  StartupTrace::Record("MainThread::Cleanup/stop MiscThread");
  if (misc_thread_)
    misc_thread_->Stop();
  misc_thread_.reset();

  StartupTrace::Record("MainThread::Cleanup/UnregisterThread 0");
  if (pbase::FrameworkThreadTlsData* tls = GetTlsData())
    tls->quit_properly = true;
  pbase::ThreadRegistry::UnregisterThread();

  if (store_->launcherExeUpdatePending || store_->cefUpdatePending || store_->fontUpdatePending) {
    StartupTrace::Record("MainThread::Cleanup/pending self-update");
    RunPendingSelfUpdate();
  }
}

void MainThread::StartUiFramework(const std::wstring& language) {
  // Without the builder's loader the start-up would skip "global.xml": no
  // fonts, colours or style classes, and every skinned window without text.
  ui::MarkupBuilder::InstallGlobalResourceLoader();
  ui::UiGlobals::SetWindowSizeToFit(MainForm::kWindowUnits);
  ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", language);
  // The launcher core looks texts up through LanguageText, from both threads.
  LanguageText::SetSource(
      [](const std::wstring& id) { return ui::LanguageTable::GetInstance()->GetText(id); });
}

void MainThread::ShutdownUiFramework() {
  ui::UiGlobals::CloseResourceZip();
}

void MainThread::RunPendingSelfUpdate() {
  // The fonts in use cannot be overwritten: they go first, and the
  // replacement copy puts the new ones in their place.
  if (store_->fontUpdatePending)
    FontUtil::UninstallFonts(nullptr);
  SysUtil::RelaunchForSelfUpdate(std::wstring(), store_->launcherExeUpdatePending);
}
