/*
 * Runs a message loop on a new thread or on the calling one, with Run carrying out the same
 * sequence in both cases. The starters store the loop type, dispatcher and factory first, because
 * Run reads them on the thread it serves. A new thread signals its event after Init, which
 * releases the waiting starter. Stop posts a quit task through the loop pointer, which loop_lock_
 * guards, and then joins.
 */
#include "base/framework_thread.h"

#include <utility>

#include "base/io_message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/pending_task.h"
#include "base/thread_registry.h"
#include "base/tls_slots.h"
#include "base/ui_message_loop.h"

namespace pbase {

FrameworkThread::FrameworkThread(const char* name)
    : started_event_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)), name_(name ? name : "") {
  // Made now, on the constructing thread, so that Stop on another thread
  // only ever reads the flag.
  GetWeakFlag();
}

FrameworkThread::~FrameworkThread() {
  Stop();
  Join();
}

bool FrameworkThread::Start() {
  return StartWithLoop(MessageLoop::kDefaultLoop);
}

bool FrameworkThread::StartWithLoop(MessageLoop::Type type,
                                    WinMessagePump::Dispatcher* dispatcher) {
  if (running_ || has_thread())
    return false;
  {
    AutoLock hold(loop_lock_);
    if (message_loop_)
      return false;
  }
  loop_type_ = type;
  dispatcher_ = dispatcher;
  if (!Thread::Start())
    return false;
  // Init of the new thread has finished once this returns.
  ::WaitForSingleObject(started_event_.Get(), INFINITE);
  running_ = true;
  return true;
}

bool FrameworkThread::StartWithLoopFactory(std::shared_ptr<MessageLoopFactory> factory) {
  if (!factory || running_ || has_thread())
    return false;
  // Set before the start, since CreateLoop reads it on the new thread; a failed start drops it
  // again, while a completed run releases it at the end of Run.
  factory_ = std::move(factory);
  if (!StartWithLoop(MessageLoop::kCustomLoop)) {
    factory_.reset();
    return false;
  }
  return true;
}

void FrameworkThread::RunOnCurrentThreadWithLoop(MessageLoop::Type type,
                                                 WinMessagePump::Dispatcher* dispatcher) {
  loop_type_ = type;
  dispatcher_ = dispatcher;
  running_ = true;
  Run();
  running_ = false;
  stopping_ = false;
}

void FrameworkThread::Stop() {
  if (!running_)
    return;
  {
    // Held across both the check and the post: Run clears the pointer under the same lock before
    // it destroys the loop, so the loop cannot vanish in between. A repeated call while stopping_
    // is set posts no second quit and goes on to the join.
    AutoLock hold(loop_lock_);
    if (!stopping_ && message_loop_) {
      stopping_ = true;
      // Non-nestable: the loop quits from its outermost run, never from
      // inside a nested one.
      PendingTask quit(ToWeakCallback([this]() { QuitOnOwnThread(); }), 0, false);
      message_loop_->AddToIncomingQueue(std::move(quit));
    }
  }
  Join();
  running_ = false;
  stopping_ = false;
}

std::shared_ptr<MessageLoopProxy> FrameworkThread::message_loop_proxy() {
  AutoLock hold(loop_lock_);
  if (!message_loop_)
    return nullptr;
  return message_loop_->message_loop_proxy();
}

// static
FrameworkThreadTlsData* FrameworkThread::GetTlsData() {
  return static_cast<FrameworkThreadTlsData*>(::TlsGetValue(GetFrameworkThreadTlsSlot()));
}

// static
FrameworkThread* FrameworkThread::current() {
  FrameworkThreadTlsData* tls = GetTlsData();
  return tls ? tls->self : nullptr;
}

std::unique_ptr<MessageLoop> FrameworkThread::CreateLoop() {
  switch (loop_type_) {
    case MessageLoop::kCustomLoop:
      if (factory_) {
        if (std::unique_ptr<MessageLoop> loop = factory_->CreateMessageLoop())
          return loop;
      }
      // Reached without a factory or when it returns null, so a custom loop falls back to a plain
      // one.
      return std::make_unique<MessageLoop>();
    case MessageLoop::kIOLoop:
      return std::make_unique<IOMessageLoop>();
    case MessageLoop::kUILoop:
      return std::make_unique<UIMessageLoop>();
    default:
      return std::make_unique<MessageLoop>();
  }
}

void FrameworkThread::Run() {
  DWORD slot = GetFrameworkThreadTlsSlot();
  auto* tls = static_cast<FrameworkThreadTlsData*>(::TlsGetValue(slot));
  bool own_tls = false;
  // A record already present belongs to a framework thread further up this same stack, so it is
  // reused and must not be freed here; current() then keeps returning that outer thread.
  if (!tls) {
    tls = new FrameworkThreadTlsData;
    tls->self = this;
    ::TlsSetValue(slot, tls);
    own_tls = true;
  }
  tls->quit_properly = false;
  set_thread_id(::GetCurrentThreadId());

  std::unique_ptr<MessageLoop> loop = CreateLoop();
  {
    AutoLock hold(loop_lock_);
    message_loop_ = loop.get();
  }

  Init();
  ::SetEvent(started_event_.Get());
  loop->Run(dispatcher_);
  Cleanup();

  // The registry must never point at a thread whose loop is gone, even when
  // Cleanup forgot to unregister.
  while (tls->managed > 0)
    ThreadRegistry::UnregisterThread();

  {
    AutoLock hold(loop_lock_);
    message_loop_ = nullptr;
  }
  // Tasks left in the loop die here, while the TLS record still exists for their destructors to
  // look up.
  loop.reset();
  if (loop_type_ == MessageLoop::kCustomLoop)
    factory_.reset();
  set_thread_id(0);

  if (own_tls) {
    ::TlsSetValue(slot, nullptr);
    delete tls;
  }
}

void FrameworkThread::QuitOnOwnThread() {
  if (MessageLoop* loop = MessageLoop::current())
    loop->Quit();
  if (FrameworkThreadTlsData* tls = GetTlsData())
    tls->quit_properly = true;
}

}  // namespace pbase
