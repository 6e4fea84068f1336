// A thread that owns a message loop: it makes the loop, calls Init, runs the
// loop until it quits, calls Cleanup and destroys the loop, all on itself.
//
// The object owns the operating-system thread (joined by Stop) and, while Run
// executes, the loop. Other threads reach the loop through the thread
// registry (ThreadRegistry) or Stop. Subclasses override Init and Cleanup and
// must call Stop in their own destructor if the thread may still run then.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "base/critical_section.h"
#include "base/message_loop.h"
#include "base/scoped_win_handle.h"
#include "base/thread.h"
#include "base/weak_callback.h"
#include "base/win_message_pump.h"

namespace pbase {

class FrameworkThread;
class MessageLoopProxy;

// Per-thread record of a running framework thread, in the framework-thread
// TLS slot (GetFrameworkThreadTlsSlot).
struct FrameworkThreadTlsData {
  FrameworkThread* self = nullptr;
  // Set when the thread was asked to quit (rather than its loop ending alone).
  bool quit_properly = false;
  // How many times the thread registered its id.
  int managed = 0;
  // The registered id; -1 while not registered.
  int managed_thread_id = -1;
};

// Makes the loop of a thread started with a custom loop.
class MessageLoopFactory {
 public:
  virtual ~MessageLoopFactory() = default;
  virtual std::unique_ptr<MessageLoop> CreateMessageLoop() = 0;
};

class FrameworkThread : public Thread, public virtual SupportWeakCallback {
 public:
  explicit FrameworkThread(const char* name);
  ~FrameworkThread() override;

  // Starts a new thread with a plain loop. Returns once that thread's Init has
  // finished; false when the thread runs already or could not be made.
  bool Start();
  bool StartWithLoop(MessageLoop::Type type, WinMessagePump::Dispatcher* dispatcher = nullptr);
  bool StartWithLoopFactory(std::shared_ptr<MessageLoopFactory> factory);

  // Runs the thread's whole life on the calling thread; returns when its loop
  // has ended and Cleanup has run.
  void RunOnCurrentThreadWithLoop(MessageLoop::Type type,
                                  WinMessagePump::Dispatcher* dispatcher = nullptr);

  // Asks the loop to quit once it has run the immediate tasks already queued,
  // then waits for the thread to end (when it is a thread of its own).
  // Nothing happens when the thread is not running.
  void Stop();

  bool IsRunning() const { return running_.load(); }
  const std::string& name() const { return name_; }
  MessageLoop::Type loop_type() const { return loop_type_; }
  // Auto-reset; signalled once Init has finished on the new thread.
  HANDLE started_event() const { return started_event_.Get(); }

  // The proxy of the thread's loop, or empty when no loop runs.
  std::shared_ptr<MessageLoopProxy> message_loop_proxy();

  // The calling thread's record, or null on a thread this library did not
  // start.
  static FrameworkThreadTlsData* GetTlsData();
  // The framework thread running on the calling thread, or null.
  static FrameworkThread* current();

 protected:
  void Run() override;
  virtual void Init() {}
  virtual void Cleanup() {}

 private:
  std::unique_ptr<MessageLoop> CreateLoop();
  void QuitOnOwnThread();

  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  MessageLoop::Type loop_type_ = MessageLoop::kDefaultLoop;
  // Guards the loop pointer: Stop posts into the loop from another thread
  // while the thread itself may be about to destroy it.
  CriticalSection loop_lock_;
  MessageLoop* message_loop_ = nullptr;
  std::shared_ptr<MessageLoopFactory> factory_;
  WinMessagePump::Dispatcher* dispatcher_ = nullptr;
  ScopedWinHandle started_event_;
  std::string name_;
};

}  // namespace pbase
