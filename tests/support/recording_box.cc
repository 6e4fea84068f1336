/*
 * Both kinds of box become a Record and go through Show, which refuses the box, keeps its callback
 * for later, or posts the answer as a task. One lock guards the records, the script, the failure
 * flag and the open callbacks. Callbacks run outside that lock.
 */
#include "tests/support/recording_box.h"

#include <utility>

#include "base/thread_registry.h"

constexpr int32_t RecordingBox::kStayOpen;

void RecordingBox::ScriptAnswers(std::vector<int32_t> answers) {
  pbase::AutoLock hold(lock_);
  answers_.assign(answers.begin(), answers.end());
}

void RecordingBox::FailNextOpen() {
  pbase::AutoLock hold(lock_);
  fail_next_ = true;
}

std::vector<RecordingBox::Record> RecordingBox::records() const {
  pbase::AutoLock hold(lock_);
  return records_;
}

size_t RecordingBox::open_count() const {
  pbase::AutoLock hold(lock_);
  return open_.size();
}

bool RecordingBox::ShowMsgBox(HWND owner,
                              const MsgBoxContent& content,
                              BoxResultCallback on_closed) {
  Record record;
  record.owner = owner;
  record.msgBox = content;
  return Show(std::move(record), std::move(on_closed));
}

bool RecordingBox::ShowOptionsBox(HWND owner,
                                  const OptionsBoxContent& content,
                                  BoxResultCallback on_closed) {
  Record record;
  record.optionsBox = true;
  record.owner = owner;
  record.optionsBoxContent = content;
  return Show(std::move(record), std::move(on_closed));
}

bool RecordingBox::Show(Record record, BoxResultCallback on_closed) {
  record.threadId = ::GetCurrentThreadId();
  int32_t answer = 0;
  {
    pbase::AutoLock hold(lock_);
    // A refused box is not recorded and uses up no answer: with 7 scripted, the box after it still
    // gets 7.
    if (fail_next_) {
      fail_next_ = false;
      return false;
    }
    records_.push_back(std::move(record));
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    if (answer == kStayOpen) {
      open_.push_back(std::move(on_closed));
      return true;
    }
  }
  // A real box answers only after it was shown and the player acted: never
  // inside the request that opened it.
  auto answer_task = ToWeakCallback([on_closed, answer]() { on_closed(answer); });
  // Posted to the thread that asked for the box, so the callback runs there.
  pbase::ThreadRegistry::PostTask(pbase::ThreadRegistry::CurrentManagedThreadId(), answer_task);
  return true;
}

void RecordingBox::AnswerOpenBoxes(int32_t result) {
  std::vector<BoxResultCallback> open;
  {
    pbase::AutoLock hold(lock_);
    // Emptying the list first lets a callback request another box; if that one stays open, it
    // waits for the next call.
    open.swap(open_);
  }
  for (BoxResultCallback& on_closed : open)
    on_closed(result);
}
