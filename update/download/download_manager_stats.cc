// Download speed, statistics, speed limits, pause and resume.
#include <stdio.h>

#include <algorithm>

#include "update/download/download_manager.h"
#include "update/download/download_task.h"

namespace {

std::string Format3(double value) {
  char text[64];
  snprintf(text, sizeof(text), "%.3f", value);
  return text;
}

// Speed in mebibytes per second and size in gibibytes, computed in single
// precision from unsigned differences.
std::string SpeedText(uint64_t bytes_per_second) {
  return Format3(static_cast<float>(bytes_per_second) * (1.0f / 1048576.0f));
}
std::string SizeText(uint64_t bytes) {
  return Format3(static_cast<float>(bytes) * (1.0f / 1073741824.0f));
}

}  // namespace

void DownloadManager::UpdateSpeed() {
  if (paused_ || static_cast<uint32_t>(tick_ - lastSpeedTick_) < kSpeedStepMs)
    return;
  lastSpeedTick_ = tick_;
  // What the sockets hold is taken and every transfer's bytes go to their
  // files first, so that the figure is what arrived up to now. The step
  // comes before the pump reads the sockets, and a transfer counts a
  // finished block only at its next delivery: on a busy machine that left a
  // fifth to a half of a second's bytes out, so the first readings read far
  // too low and the time left far too long.
  int still_running = 0;
  curl_multi_perform(multi_.get(), &still_running);
  FlushWriteBuffers();
  // What the job received over the last seconds. An average of each
  // transfer's own lifetime rate says nothing once fast files are done and
  // slow ones are left; the bytes counted as done jump when a file queued
  // meanwhile is found on disk and fall when a file starts again.
  const int64_t speed = rate_.Add(tick_, receivedBytes_);
  int64_t remaining = 0;
  if (totalBytes_ >= doneBytes_ && speed > 0)
    remaining = (totalBytes_ - doneBytes_) / speed;
  avgSpeed_ = speed;
  // The first seconds of a window say more about the start than the line.
  if (speed < minSpeed_ && rate_.Full()) {
    minSpeed_ = speed;
    lowestSpeedLocation_ = currentLocation_;
  }
  if (speed > maxSpeed_)
    maxSpeed_ = speed;
  doneSnapshot_ = doneBytes_;
  events().NotifyMainWindow(LauncherMessage::kDownloadSpeed, static_cast<WPARAM>(remaining),
                            static_cast<LPARAM>(speed));
  // The byte report goes out with the speed and its clock starts again, so
  // the two reach the window in the same frame and cost it one repaint, not
  // two at their own moments of each second.
  lastProgressTick_ = tick_;
  SendProgress();
}

void DownloadManager::ResetStats() {
  avgSpeed_ = 0;
  minSpeed_ = 100000000000LL;
  maxSpeed_ = 0;
  lowestSpeedLocation_.clear();
  doneSnapshot_ = 0;
  statsStart_ = ::GetTickCount();
}

void DownloadManager::ReportStepStats(const std::string& step) {
  if (avgSpeed_ <= 0)
    return;
  uint64_t base = events().InstallLogDownloadSize();
  uint32_t seconds = static_cast<uint32_t>((::GetTickCount() - statsStart_) * 0.001);
  uint64_t done = static_cast<uint64_t>(doneSnapshot_) - base;
  uint64_t speed = seconds ? done / seconds : static_cast<uint64_t>(avgSpeed_);
  events().ReportLauncherEvent("", SpeedText(speed), SizeText(done), step, "", true);
}

void DownloadManager::ReportDownloadStats(const std::string& action_id,
                                          const std::string& event_name,
                                          bool only_when_measured) {
  if (only_when_measured && avgSpeed_ <= 0)
    return;
  uint32_t seconds = static_cast<uint32_t>((::GetTickCount() - statsStart_) * 0.001);
  uint64_t base = events().InstallLogDownloadSize();
  uint64_t done = static_cast<uint64_t>(doneSnapshot_) - base;
  uint64_t speed = seconds > 0 ? done / seconds : static_cast<uint64_t>(avgSpeed_);
  std::string speed_text = SpeedText(speed);
  std::string size_text = SizeText(done);
  std::string time_text = std::to_string(static_cast<int32_t>(seconds));
  events().RecordDownloadStats(speed, static_cast<uint64_t>(doneSnapshot_), seconds);
  events().ReportLauncherDetail(action_id, speed_text, size_text, time_text);
  events().ReportAttribution(event_name, speed_text, size_text, time_text);
}

int64_t DownloadManager::ConnectionLimit(int32_t mode) {
  SpeedLimitSettings limits = events().GetSpeedLimits();
  bool on = mode == 1 ? limits.predlcLimit : limits.downloadLimit;
  int64_t speed = mode == 1 ? limits.predlcSpeed : limits.downloadSpeed;
  // 204 bytes per second per kilobyte per second spreads the limit over the
  // five transfers that may run at once.
  return on && speed > 0 ? speed * 204 : 0;
}

void DownloadManager::ApplySpeedLimit(int32_t mode) {
  if (mode != limitMode_)
    return;
  int64_t limit = ConnectionLimit(mode);
  pbase::AutoLock hold(lock_);
  // libcurl lets only the driving thread change a handle: the worker sets
  // the new limit on its transfers at its next pump step.
  changedLimit_ = limit;
  limitChanged_ = true;
}

void DownloadManager::ApplyPendingLimit() {
  if (!limitChanged_)
    return;
  int64_t limit = 0;
  {
    pbase::AutoLock hold(lock_);
    limitChanged_ = false;
    limit = changedLimit_;
  }
  DWORD now = ::GetTickCount();
  // The speed shown starts again from the new limit.
  lastSpeedTick_ = tick_;
  rate_.Restart(tick_, receivedBytes_);
  for (DownloadTask* task : RunningTaskList()) {
    task->rateLimit = limit;
    task->paceStartTick = now;
    task->paceStartNext = task->taken();
    if (task->easy)
      curl_easy_setopt(task->easy, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(limit));
  }
}

void DownloadManager::Pause() {
  paused_ = true;
  for (DownloadTask* task : RunningTaskList()) {
    task->pausedDuringAttempt = true;
    if (task->easy)
      curl_easy_pause(task->easy, CURLPAUSE_ALL);
  }
  events().NotifyMainWindow(LauncherMessage::kDownloadPaused, 0, 1);
  ReportStepStats("pause");
  ReportDownloadStats("15", "click_launch_pause_game", true);
}

void DownloadManager::Resume() {
  paused_ = false;
  // Let go, a transfer hands over what libcurl held back at once, which may
  // wait for its block under way.
  const DWORD now = ::GetTickCount();
  for (DownloadTask* task : RunningTaskList()) {
    // The time spent paused earns no burst afterwards.
    task->paceStartTick = now;
    task->paceStartNext = task->taken();
    task->throttled = false;
    if (task->easy)
      curl_easy_pause(task->easy, CURLPAUSE_CONT);
  }
  ResetStats();
  // The paused time is no part of the speed.
  lastSpeedTick_ = Tick();
  rate_.Restart(lastSpeedTick_, receivedBytes_);
  events().ReportLauncherDetail("16", "", "", "");
  events().ReportAttribution("click_launch_continue_download_game", "", "", "");
  events().NotifyMainWindow(LauncherMessage::kDownloadPaused, 0, 0);
}
