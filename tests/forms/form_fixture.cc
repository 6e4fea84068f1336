#include "tests/forms/form_fixture.h"

#include <string>
#include <vector>

#include "browser/async_modal_runner_manager.h"
#include "forms/dialogs/modal_owners.h"

namespace test {

void FormWindowTest::SetUp() {
  wchar_t current[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, current);
  old_dir_ = current;
  ::CreateDirectoryW(dir_.Join(L"save").c_str(), nullptr);
  // Switched before the base SetUp, so the threads it starts find the private folder already
  // current.
  ASSERT_TRUE(::SetCurrentDirectoryW(dir_.path().c_str()));
  BoxWindowTest::SetUp();
  store_.envConfig.gamePath = L"C:\\Launcher\\Tarnvale Game";
  store_.freeSpaceQuery = [this](const std::wstring& path, uint64_t* free_bytes) {
    // As the system query: a relative path counts from the current folder,
    // and a path without a drive letter cannot be measured.
    wchar_t full[MAX_PATH * 2] = {};
    // On success the length leaves out the terminating null; for too small a buffer it is the size
    // needed, hence the >= test. A relative "save" becomes a path with a drive letter and passes,
    // while a network path has a backslash at index 1 and fails.
    const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 2 || length < 2 || full[1] != L':')
      return false;
    *free_bytes = free_bytes_.load();
    return true;
  };
}

void FormWindowTest::TearDown() {
  // Must come first: a held browser waits without limit, so its runner would not go away during
  // the wait below.
  release_browser_.Signal();
  WaitBrowsersDone();
  FolderDialog::SetBrowseForTesting(nullptr);
  BoxWindowTest::TearDown();
  ::SetCurrentDirectoryW(old_dir_.c_str());
}

void FormWindowTest::BrowserAnswers(const std::wstring& folder, bool hold) {
  HANDLE release = release_browser_.handle();
  FolderDialog::SetBrowseForTesting(
      [this, folder, hold, release](BROWSEINFOW*, std::wstring* chosen) {
        // Counted before the wait, so a test can tell that a held browser is open.
        ++browsed_;
        if (hold)
          ::WaitForSingleObject(release, INFINITE);
        *chosen = folder;
        return !folder.empty();
      });
}

bool FormWindowTest::WaitBrowsersDone() {
  // The runner's removal is posted after the dialog's result, from the same
  // thread: once the runner is gone the result has run.
  return WaitUntil([this] {
    // Starts above zero so that a task that did not run is not taken for an empty manager.
    size_t count = 1;
    threads_->RunOn(
        0, [&] { count = pux_comp::AsyncModalRunnerManager::GetInstance()->runner_count(); });
    return count == 0;
  });
}

std::function<void(int32_t)> FormWindowTest::RecordAnswer(const std::string& name) {
  auto collect = answers_.Collect(name);
  return [this, collect](int32_t result) {
    // Stored before collecting, because ExpectOneAnswer reads the flag as soon as the answer count
    // reaches 1.
    owner_back_at_answer_ = ::IsWindowEnabled(owner_) != FALSE;
    collect(result);
  };
}

void FormWindowTest::ExpectOneAnswer(HWND form,
                                     const wchar_t* class_name,
                                     const FormInput& input,
                                     const std::string& line) {
  ASSERT_EQ(form, WaitForBox(class_name));
  EXPECT_FALSE(::IsWindowEnabled(owner_));
  ASSERT_TRUE(Give(form, input));
  ASSERT_TRUE(WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{line}, answers_.lines());
  EXPECT_TRUE(answers_.all_on_ui_thread());
  EXPECT_TRUE(owner_back_at_answer_.load());
  EXPECT_TRUE(WaitGone(form));
  // Lets work still queued on thread 0 run, so that a late second answer would show in the count.
  threads_->Drain(0);
  EXPECT_EQ(1u, answers_.size());
  EXPECT_EQ(0, ModalOwners::Count(owner_));
}

HWND FormWindowTest::OnUi(const std::function<HWND()>& make) {
  HWND hwnd = nullptr;
  threads_->RunOn(0, [&] { hwnd = make(); });
  return hwnd;
}

std::wstring FormWindowTest::LabelText(HWND window, const wchar_t* name) {
  // The marker stays when the control is absent or not a label, which keeps that apart from an
  // empty text.
  std::wstring text = L"(missing)";
  OnBox(window, [&](ui::Window* w) {
    if (auto* label = dynamic_cast<ui::Label*>(w->FindControlByName(name)))
      text = label->GetText();
  });
  return text;
}

static std::wstring LabelColorOf(ui::Window* w, const wchar_t* name) {
  auto* label = dynamic_cast<ui::Label*>(w->FindControlByName(name));
  return label ? label->GetStateTextColor(ui::kControlStateNormal) : L"(missing)";
}

std::wstring FormWindowTest::LabelColor(HWND window, const wchar_t* name) {
  std::wstring color = L"(missing)";
  OnBox(window, [&](ui::Window* w) { color = LabelColorOf(w, name); });
  return color;
}

bool FormWindowTest::Give(HWND form, const FormInput& input) {
  switch (input.kind) {
    case FormInput::kClick:
      return ClickNamed(form, input.button);
    case FormInput::kEnter:
      // True means the key was queued, not that the form has handled it, so callers wait for the
      // effect.
      return ::PostMessageW(form, WM_KEYDOWN, VK_RETURN, 0) != FALSE;
    case FormInput::kEscape:
      return ::PostMessageW(form, WM_KEYDOWN, VK_ESCAPE, 0) != FALSE;
    case FormInput::kSystemClose:
      return ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE;
  }
  return false;
}

}  // namespace test
