// Requests for modal boxes that any part of the launcher, on either thread,
// hands to the store: a message box (title, content, two buttons), an error box
// (the same with a detail line) and an options box (a choice among options).
// The store copies the request into a closure posted to thread 0, where a
// BoxPresenter shows the box over its owner; the result comes back on thread
// 0 through the request's callback.
//
// The records are plain values, copied freely. The presenter belongs to
// thread 0: the window that owns it installs it in the store and removes it
// again before it goes.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

class LauncherStore;

// Receives a box's result on thread 0: 1 for the confirm button, 0 for the
// cancel button, the close box or Escape; the chosen index for an options box.
using BoxResultCallback = std::function<void(int32_t result)>;

struct MsgBoxRequest {
  // Window the box is modal over; null means the main window.
  HWND owner = nullptr;
  LauncherStore* store = nullptr;
  // Each id is used when not empty, else its literal text.
  std::wstring titleId;
  std::wstring titleText;
  std::wstring contentId;
  std::wstring contentText;
  // Caption ids of "btn_no" and "btn_yes"; the literal captions are used only
  // when both ids are empty. A button without caption is hidden.
  std::wstring cancelButtonId;
  std::wstring confirmButtonId;
  std::wstring cancelButtonText;
  std::wstring confirmButtonText;
  BoxResultCallback callback;
  bool swapStyles = false;
  // The request raised the store's open-box count (ShowMsgBox does); the count
  // drops again when the box closes, fails to open or the request is dropped.
  bool countedOpen = false;
};

// An update error: a message box with a detail line after the content.
struct ErrorBoxRequest : MsgBoxRequest {
  std::wstring detailId;
  std::wstring detailText;
};

struct OptionsBoxRequest {
  // Always the main window.
  HWND owner = nullptr;
  LauncherStore* store = nullptr;
  // Language text ids.
  std::wstring contentId;
  std::wstring groupName;
  std::vector<std::wstring> optionIds;
  int32_t preselected = 0;
  std::wstring buttonId;
  BoxResultCallback callback;
};

// One text of a box: a language text id looked up when the box is shown, or a
// literal text.
struct BoxText {
  std::wstring text;
  bool isId = false;

  bool operator==(const BoxText& other) const { return text == other.text && isId == other.isId; }
};

// What a message box shows, decided by the store from a request.
struct MsgBoxContent {
  BoxText title;
  BoxText content;
  BoxText detail;
  // First goes to "btn_no", second to "btn_yes".
  std::wstring cancelButton;
  std::wstring confirmButton;
  bool buttonsAreIds = false;
  bool swapStyles = false;
};

struct OptionsBoxContent {
  BoxText content;
  std::wstring groupName;
  std::vector<BoxText> options;
  int32_t preselected = 0;
  BoxText button;
};

// Shows boxes on thread 0: the message box and options box windows, or a
// stand-in that answers by script.
class BoxPresenter {
 public:
  virtual ~BoxPresenter() = default;

  // Shows a modal box over `owner` and returns. `on_closed` runs once, on
  // thread 0, after the box has closed. False when no box could be opened;
  // `on_closed` then never runs.
  virtual bool ShowMsgBox(HWND owner,
                          const MsgBoxContent& content,
                          BoxResultCallback on_closed) = 0;
  virtual bool ShowOptionsBox(HWND owner,
                              const OptionsBoxContent& content,
                              BoxResultCallback on_closed) = 0;
};

// The content a message box shows for `request`, with `detail` as its detail
// line.
MsgBoxContent MakeMsgBoxContent(const MsgBoxRequest& request, const BoxText& detail);
OptionsBoxContent MakeOptionsBoxContent(const OptionsBoxRequest& request);
