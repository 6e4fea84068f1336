// The box fixture (the launcher's threads, the framework on the launcher's
// theme, a real owner known to the store as its main window, the skinned
// message box) plus what the install-folder and pre-download windows need:
// a private current folder whose "save" folder takes the settings file, a
// drive query answering per drive letter (none for a path without one), and
// the system's folder browser replaced by a stand-in that answers a set
// folder, optionally only once the test lets it go.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "forms/dialogs/folder_dialog.h"
#include "tests/base/thread_test_util.h"
#include "tests/forms/box_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/control/label.h"

namespace test {

// How a case answers an open form: a click on a named button, Enter, Escape
// or the system close.
struct FormInput {
  enum Kind { kClick, kEnter, kEscape, kSystemClose };
  Kind kind;
  const char* button;  // the button clicked, for kClick
};

class FormWindowTest : public BoxWindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The browser answers `folder` (empty: cancelled); with `hold` only once
  // `release_browser_` is signalled.
  void BrowserAnswers(const std::wstring& folder, bool hold = false);
  // Waits until every folder browser opened has closed and its result has
  // run on thread 0.
  bool WaitBrowsersDone();

  // Runs `make` on thread 0 and returns the window handle it gives.
  HWND OnUi(const std::function<HWND()>& make);
  // A label's text and its normal text colour, read on thread 0.
  std::wstring LabelText(HWND window, const wchar_t* name);
  std::wstring LabelColor(HWND window, const wchar_t* name);
  // Gives `input` to the form; false when the button cannot be clicked.
  bool Give(HWND form, const FormInput& input);

  // A modal form's result callback: it collects "NAME=RESULT" in answers_
  // and notes whether the owner was enabled again when it ran.
  std::function<void(int32_t)> RecordAnswer(const std::string& name);
  // Gives `input` to the modal form `form`, shown as a `class_name` window
  // over its disabled owner, and checks what a modal form's answer promises:
  // the one answer `line` (from RecordAnswer) on thread 0, once the owner
  // was back; then the form gone and no hold left on the owner.
  void ExpectOneAnswer(HWND form,
                       const wchar_t* class_name,
                       const FormInput& input,
                       const std::string& line);

  // Free bytes every drive with a letter reports.
  std::atomic<unsigned long long> free_bytes_{10ull << 30};
  std::atomic<int> browsed_{0};
  pbase::test::Event release_browser_;
  test::TempDir dir_;

 private:
  std::wstring old_dir_;
  std::atomic<bool> owner_back_at_answer_{false};
};

}  // namespace test
