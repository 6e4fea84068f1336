// A box presenter for tests, in the place of the skinned message and options
// boxes: instead of a window it records every box the store asks for (what it
// would show, over which owner, on which thread) and answers each by script,
// as a player pressing a button would, in a task posted to thread 0 after the
// box was "shown". Without a script every box is answered with 0 (cancel, or
// the first option), which never confirms anything on the player's behalf.
//
// Owned by the test fixture, which installs it in the store; used on thread 0.
// The record and the script may be read and set from any thread. An answer
// still queued when the object goes is dropped.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <deque>
#include <functional>
#include <vector>

#include "app/msgbox_request.h"
#include "base/critical_section.h"
#include "base/weak_callback.h"

class RecordingBox : public BoxPresenter, public pbase::SupportWeakCallback {
 public:
  // A scripted answer that leaves the box open until AnswerOpenBoxes.
  static constexpr int32_t kStayOpen = INT32_MIN;

  struct Record {
    bool optionsBox = false;
    HWND owner = nullptr;
    // Thread the box was shown on.
    DWORD threadId = 0;
    MsgBoxContent msgBox;
    OptionsBoxContent optionsBoxContent;
  };

  RecordingBox() = default;
  ~RecordingBox() override = default;
  RecordingBox(const RecordingBox&) = delete;
  RecordingBox& operator=(const RecordingBox&) = delete;

  // Answers for the next boxes, in order; later boxes get 0.
  void ScriptAnswers(std::vector<int32_t> answers);
  // The next box fails to open.
  void FailNextOpen();
  // Thread 0: answers every box still open with `result`, oldest first.
  void AnswerOpenBoxes(int32_t result);

  std::vector<Record> records() const;
  size_t open_count() const;

  // BoxPresenter:
  bool ShowMsgBox(HWND owner, const MsgBoxContent& content, BoxResultCallback on_closed) override;
  bool ShowOptionsBox(HWND owner,
                      const OptionsBoxContent& content,
                      BoxResultCallback on_closed) override;

 private:
  bool Show(Record record, BoxResultCallback on_closed);

  mutable pbase::CriticalSection lock_;
  std::vector<Record> records_;
  std::deque<int32_t> answers_;
  bool fail_next_ = false;
  std::vector<BoxResultCallback> open_;
};
