// One thread of the test runtime (its UI thread, its render thread): a queue
// of closures, immediate or delayed, run in order on a thread that also pumps
// window messages, so windows it creates (a windowed browser's child window)
// answer messages sent from other threads.
//
// Owned by the TestRuntime. Post is safe on any thread; Stop joins the thread
// and destroys the tasks still queued, unrun, on the calling thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace cef_test {

class TaskThread {
 public:
  explicit TaskThread(const char* name);
  ~TaskThread();
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  // False, with the closure destroyed unrun, once the thread has stopped.
  bool Post(std::function<void()> task, int64_t delay_ms = 0);
  bool IsCurrent() const;
  // Waits until every immediate task posted before the call has run, taking
  // the messages other threads send to the calling thread meanwhile. False
  // when the thread is stopped or the hang guard ran out; on the thread itself
  // it returns false at once.
  bool Flush();
  void Stop();

  const char* name() const { return name_; }

 private:
  void Run();

  const char* name_;
  HANDLE wake_ = nullptr;
  // Signalled when Run has returned.
  HANDLE finished_ = nullptr;
  std::mutex lock_;
  // Keyed by (due tick, sequence) so equal due times keep posting order.
  std::map<std::pair<uint64_t, uint64_t>, std::function<void()>> tasks_;
  uint64_t sequence_ = 0;
  bool stopping_ = false;
  DWORD thread_id_ = 0;
  std::thread thread_;
};

}  // namespace cef_test
