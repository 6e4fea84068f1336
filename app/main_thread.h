// Thread 0, the UI thread: runs on the process's first thread and owns every
// window. Its start-up loads the store's start-up data, registers it as
// thread 0, starts MiscThread (thread 1) and waits for that thread's own
// start-up, prepares the UI, posts the 500 ms tick and shows the main window;
// the UI loop then runs until the main window closes for good, and its
// clean-up takes everything down again in order, MiscThread included.
//
// Made by the entry function as a local object and run on its thread. It owns
// MiscThread and the presenter of the store's boxes; the main window owns
// itself (it is deleted after its final message) and the thread only keeps
// its handle. The store is not owned and must outlive it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "base/framework_thread.h"
#include "base/time_delta.h"

class LauncherStore;
class MiscThread;
class MainForm;
class SkinnedBoxPresenter;

class MainThread : public pbase::FrameworkThread {
 public:
  static constexpr int kThreadId = 0;
  static constexpr pbase::TimeDelta kTickDelay = pbase::TimeDelta::FromMilliseconds(500);

  explicit MainThread(LauncherStore* store);
  ~MainThread() override;

  // Runs the thread's whole life on the calling thread with a UI loop and no
  // dispatcher; returns after the clean-up.
  void RunOnCurrentThread();

 protected:
  void Init() override;
  void Cleanup() override;

 private:
  // The UI framework's start with the resource root, the theme folder and the
  // language code, and its shut-down.
  void StartUiFramework(const std::wstring& language);
  void ShutdownUiFramework();
  // A launcher update still waits (the player declined the prompt): starts the
  // replacement copy, which replaces the files once this process has ended.
  void RunPendingSelfUpdate();

  LauncherStore* store_;
  std::unique_ptr<MiscThread> misc_thread_;
  std::unique_ptr<SkinnedBoxPresenter> box_presenter_;
  // The main window while it exists; null once it has been destroyed.
  HWND main_window_ = nullptr;
};
