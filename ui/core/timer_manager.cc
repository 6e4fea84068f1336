#include "ui/core/timer_manager.h"

#include <mmsystem.h>

#include <algorithm>
#include <utility>

namespace ui {
namespace {

constexpr wchar_t kTimerWindowClass[] = L"UI_ANIMATION_TIMERMANAGER_H_";

// The process-wide manager and its message-only window belong to the UI
// thread that first asked for them. The system destroys that window when the
// thread ends, so a later UI thread (a test's next case, a program that
// restarts its UI) must not go on posting to it: UiGlobals::Shutdown lets go
// of both on the owning thread, and the first request from another thread
// after the owner's window has gone makes a fresh pair.
// Left to the end of the process (never destroyed): the system timer may
// still post meanwhile, and queued closures must not be destroyed after the
// objects they refer to.
struct ProcessTimers {
  std::unique_ptr<TimerManager> manager;
  HWND window = nullptr;
  DWORD thread = 0;
};
ProcessTimers& Process() {
  static ProcessTimers* process = new ProcessTimers;
  return *process;
}

class PerformanceCounter final : public TimerCounter {
 public:
  int64_t Frequency() override {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  }
  int64_t Now() override {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
  }
};

// Runs on the system's multimedia timer thread: only wakes the UI thread
// through the window the timer was started for. A beat already under way
// when the timer is killed may post to a window that is gone; the post then
// fails harmlessly.
void CALLBACK TimeCallback(UINT, UINT, DWORD_PTR window, DWORD_PTR, DWORD_PTR) {
  ::PostMessageW(reinterpret_cast<HWND>(window), kMsgTimerTick, 0, 0);
}

class MultimediaTimerSource final : public TimerSource {
 public:
  explicit MultimediaTimerSource(HWND window) : window_(window) {}
  uint32_t Start(uint32_t period_ms) override {
    return ::timeSetEvent(period_ms, 1, TimeCallback, reinterpret_cast<DWORD_PTR>(window_),
                          TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
  }
  void Stop(uint32_t id) override {
    if (id != 0)
      ::timeKillEvent(id);
  }
  uint32_t MaxPeriod() override {
    TIMECAPS caps{};
    if (::timeGetDevCaps(&caps, sizeof(caps)) != TIMERR_NOERROR || caps.wPeriodMax == 0)
      return 1000000;
    return caps.wPeriodMax;
  }

 private:
  HWND window_;
};

LRESULT CALLBACK TimerWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgTimerTick) {
    // The manager this window wakes; none once it has been let go.
    auto* manager = reinterpret_cast<TimerManager*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (manager != nullptr)
      manager->Poll();
    return 1;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND CreateTimerWindow() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = TimerWindowProc;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = kTimerWindowClass;
  ::RegisterClassExW(&window_class);
  return ::CreateWindowExW(0, kTimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           ::GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

TimerManager& TimerManager::GetInstance() {
  ProcessTimers& process = Process();
  const DWORD thread = ::GetCurrentThreadId();
  if (process.manager != nullptr && process.thread != thread && !::IsWindow(process.window)) {
    // The thread that made them ended without letting go: its window went
    // with it and nothing would ever poll the queue again.
    ReleaseInstance();
  }
  if (process.manager == nullptr) {
    HWND window = CreateTimerWindow();
    process.manager = std::make_unique<TimerManager>(
        std::make_unique<PerformanceCounter>(), std::make_unique<MultimediaTimerSource>(window));
    process.window = window;
    process.thread = thread;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(process.manager.get()));
  }
  return *process.manager;
}

bool TimerManager::HasInstance() {
  return Process().manager != nullptr;
}

void TimerManager::ReleaseInstance() {
  ProcessTimers released = std::move(Process());
  Process() = ProcessTimers();
  if (released.manager == nullptr)
    return;
  // Unhook the window before the manager goes, so a wake-up already queued
  // finds nothing to poll; only its own thread can destroy it (the system
  // has already done so when that thread has ended).
  ::SetWindowLongPtrW(released.window, GWLP_USERDATA, 0);
  if (released.thread == ::GetCurrentThreadId())
    ::DestroyWindow(released.window);
  // Stops the system timer and drops the queued records unrun.
  released.manager.reset();
}

TimerManager::TimerManager(std::unique_ptr<TimerCounter> counter,
                           std::unique_ptr<TimerSource> source)
    : counter_(std::move(counter)), source_(std::move(source)) {
  frequency_ = std::max<int64_t>(counter_->Frequency(), 1);
}

TimerManager::~TimerManager() {
  StopTimer();
}

bool TimerManager::AddTimer(const std::weak_ptr<pbase::WeakFlag>& owner,
                            std::function<void()> callback,
                            uint32_t delay_ms,
                            int runs) {
  TimerRecord record;
  record.interval = static_cast<int64_t>(delay_ms) * frequency_ / 1000;
  record.due = counter_->Now() + record.interval;
  record.callback = std::move(callback);
  record.runs = runs;
  record.owner = owner;
  record.sequence = next_sequence_++;
  queue_.push(std::move(record));
  if (timer_id_ == 0 || !fast_mode_)
    StartTimer(kFastTimerPeriodMs, true);
  return true;
}

uint32_t TimerManager::SlowPeriod(int64_t ticks_ahead, int64_t frequency, uint32_t max_period) {
  double period = static_cast<double>(ticks_ahead) * 1000.0 / static_cast<double>(frequency) + 2.0;
  if (!(period >= 1.0))
    return 1;
  if (period >= static_cast<double>(max_period))
    return std::max<uint32_t>(max_period, 1);
  return static_cast<uint32_t>(period);
}

void TimerManager::StartTimer(uint32_t period_ms, bool fast) {
  StopTimer();
  uint32_t id = source_->Start(period_ms);
  if (id == 0 && !fast) {
    // A long period the device refused: beat fast rather than stall the
    // queue until the next AddTimer.
    period_ms = kFastTimerPeriodMs;
    fast = true;
    id = source_->Start(period_ms);
  }
  timer_id_ = id;
  timer_period_ = id != 0 ? period_ms : 0;
  fast_mode_ = fast;
}

void TimerManager::StopTimer() {
  if (timer_id_ != 0)
    source_->Stop(timer_id_);
  timer_id_ = 0;
  timer_period_ = 0;
}

void TimerManager::Poll() {
  const int64_t now = counter_->Now();
  // Records that run again wait for the next Poll, even with a zero
  // interval, so one Poll always ends.
  std::vector<TimerRecord> again;
  while (!queue_.empty() && queue_.top().due - now <= 0) {
    TimerRecord record = queue_.top();
    queue_.pop();
    if (record.owner.expired())
      continue;
    record.callback();
    bool repeat = false;
    if (record.runs == -1) {
      repeat = true;
    } else if (record.runs >= 1) {
      record.runs -= 1;
      repeat = record.runs >= 1;
    }
    if (repeat) {
      record.due = now + record.interval;
      again.push_back(std::move(record));
    }
  }
  for (TimerRecord& record : again) {
    record.sequence = next_sequence_++;
    queue_.push(std::move(record));
  }
  if (queue_.empty()) {
    StopTimer();
    return;
  }
  const int64_t ahead = queue_.top().due - now;
  if (ahead < frequency_) {
    if (!fast_mode_ || timer_id_ == 0)
      StartTimer(kFastTimerPeriodMs, true);
  } else {
    StartTimer(SlowPeriod(ahead, frequency_, source_->MaxPeriod()), false);
  }
}

}  // namespace ui
