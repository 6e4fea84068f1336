/*
 * Carries a box request from the calling thread to thread 0 and its answer back to the caller's
 * callback. The Show and Post methods fill a record, PostBoxRequest posts a copy of it, and the
 * Build methods turn it into content for the presenter. A counted request holds one unit of
 * msgBoxOpen, given back once on whichever path ends it: post refused, box dropped, box not opened
 * or box closed. Only countedOpen tells those paths whether there is a unit to return.
 */
#include "app/msgbox_request.h"

#include <utility>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "base/thread_registry.h"

namespace {

constexpr int kUiThread = 0;

BoxText PickText(const std::wstring& id, const std::wstring& text) {
  return id.empty() ? BoxText{text, false} : BoxText{id, true};
}

}  // namespace

MsgBoxContent MakeMsgBoxContent(const MsgBoxRequest& request, const BoxText& detail) {
  MsgBoxContent content;
  content.title = PickText(request.titleId, request.titleText);
  content.content = PickText(request.contentId, request.contentText);
  content.detail = detail;
  // One flag serves both buttons, so a single id switches both to ids. With an empty cancel id and
  // the confirm id STRING_CONFIRM, the cancel caption is empty, which hides that button, even if a
  // literal cancel text was given.
  content.buttonsAreIds = !request.cancelButtonId.empty() || !request.confirmButtonId.empty();
  content.cancelButton = content.buttonsAreIds ? request.cancelButtonId : request.cancelButtonText;
  content.confirmButton =
      content.buttonsAreIds ? request.confirmButtonId : request.confirmButtonText;
  content.swapStyles = request.swapStyles;
  return content;
}

OptionsBoxContent MakeOptionsBoxContent(const OptionsBoxRequest& request) {
  OptionsBoxContent content;
  content.content = BoxText{request.contentId, true};
  content.groupName = request.groupName;
  for (const std::wstring& id : request.optionIds)
    content.options.push_back(BoxText{id, true});
  content.preselected = request.preselected;
  content.button = BoxText{request.buttonId, true};
  return content;
}

void LauncherStore::ShowMsgBox(HWND owner,
                               const std::wstring& title_id,
                               const std::wstring& content_id,
                               const std::wstring& cancel_button_id,
                               const std::wstring& confirm_button_id,
                               BoxResultCallback callback,
                               bool swap_styles) {
  MsgBoxRequest request;
  request.owner = owner;
  request.store = this;
  request.titleId = title_id;
  request.contentId = content_id;
  request.cancelButtonId = cancel_button_id;
  request.confirmButtonId = confirm_button_id;
  request.callback = std::move(callback);
  request.swapStyles = swap_styles;
  PostCountedMsgBox(std::move(request));
}

// Counts the box on the calling thread, before the post, so it already counts as open while the
// request still waits for thread 0. countedOpen travels with the request to whichever path gives
// the count back.
void LauncherStore::PostCountedMsgBox(MsgBoxRequest request) {
  msgBoxOpen.fetch_add(1);
  msgBoxShown = true;
  request.countedOpen = true;
  PostBoxRequest(std::move(request));
}

void LauncherStore::ShowSettingsSaveError(HWND owner, BoxResultCallback callback) {
  ShowMsgBox(owner, L"STRING_ERROR_NOTICE", L"STRING_ERROR_SAVE_SETTINGS", L"", L"STRING_CONFIRM",
             std::move(callback), false);
}

// Leaves countedOpen false and both msgBoxOpen and msgBoxShown untouched: such a box neither
// raises the open count nor lowers it on closing.
void LauncherStore::PostMsgBoxRequest(HWND owner,
                                      const std::wstring& title_id,
                                      const std::wstring& title_text,
                                      const std::wstring& content_id,
                                      const std::wstring& content_text,
                                      const std::wstring& cancel_button_id,
                                      const std::wstring& confirm_button_id,
                                      const std::wstring& cancel_button_text,
                                      const std::wstring& confirm_button_text,
                                      BoxResultCallback callback,
                                      bool swap_styles) {
  MsgBoxRequest request;
  request.owner = owner;
  request.store = this;
  request.titleId = title_id;
  request.titleText = title_text;
  request.contentId = content_id;
  request.contentText = content_text;
  request.cancelButtonId = cancel_button_id;
  request.confirmButtonId = confirm_button_id;
  request.cancelButtonText = cancel_button_text;
  request.confirmButtonText = confirm_button_text;
  request.callback = std::move(callback);
  request.swapStyles = swap_styles;
  PostBoxRequest(std::move(request));
}

void LauncherStore::PostBoxRequest(MsgBoxRequest request) {
  const bool counted = request.countedOpen;
  if (!pbase::ThreadRegistry::PostTask(kUiThread,
                                       [request]() { request.store->BuildMsgBox(request); })) {
    // Thread 0 is gone: the box will never close, so it must not stay counted.
    if (counted)
      ReleaseOpenBoxCount();
  }
}

// Returns the task unposted, holding its own copy since the caller's request may be gone when it
// runs. A task that is never run leaves msgBoxOpen alone, as the count goes up inside it.
std::function<void()> LauncherStore::MakeErrorBoxTask(const ErrorBoxRequest& request) {
  ErrorBoxRequest copy = request;
  if (!copy.store)
    copy.store = this;
  // An error the player has been told about must not be retried behind the
  // box's back: from here on the game button's automatic continue waits for
  // a click. The box counts as open from when it is built on thread 0.
  msgBoxShown = true;
  return [copy]() {
    // The lambda is not mutable, so its captured copy is const; setting the flag needs a second
    // one.
    ErrorBoxRequest counted = copy;
    counted.store->msgBoxOpen.fetch_add(1);
    counted.countedOpen = true;
    counted.store->BuildErrorBox(counted);
  };
}

void LauncherStore::ShowOptionsBox(const std::wstring& content_id,
                                   const std::wstring& group_name,
                                   const std::vector<std::wstring>& option_ids,
                                   const std::wstring& button_id,
                                   BoxResultCallback callback) {
  OptionsBoxRequest request;
  request.store = this;
  request.contentId = content_id;
  request.groupName = group_name;
  request.optionIds = option_ids;
  request.preselected = 0;
  request.buttonId = button_id;
  request.callback = std::move(callback);
  pbase::ThreadRegistry::PostTask(kUiThread,
                                  [request]() { request.store->BuildOptionsBox(request); });
}

// Null falls back to the main window, but a given handle whose window is gone yields null, not the
// main window, and the box is dropped.
HWND LauncherStore::ResolveBoxOwner(HWND owner) const {
  if (!owner)
    owner = mainWindow.load();
  return owner && ::IsWindow(owner) ? owner : nullptr;
}

void LauncherStore::BuildMsgBox(const MsgBoxRequest& request) {
  ShowRequestedMsgBox(request, BoxText{});
}

void LauncherStore::BuildErrorBox(const ErrorBoxRequest& request) {
  ShowRequestedMsgBox(request, PickText(request.detailId, request.detailText));
}

void LauncherStore::ShowRequestedMsgBox(const MsgBoxRequest& request, const BoxText& detail) {
  // Copied out, like the callback below, because on_closed may run after this call has returned
  // and the request is gone.
  const bool counted = request.countedOpen;
  HWND owner = ResolveBoxOwner(request.owner);
  if (!owner || !boxPresenter) {
    // Dropped without a box and without a callback; it must not count as an
    // open box, or the main window would wait for a close that never comes.
    if (counted)
      ReleaseOpenBoxCount();
    return;
  }
  BoxResultCallback callback = request.callback;
  // Runs on thread 0 once the box has begun closing. The main window hears
  // the refresh before the caller hears the answer, so the game button is
  // recomputed from what the box leaves behind, and a box the answer opens
  // next starts from a count that no longer holds the closed one.
  auto on_closed = [this, counted, callback](int32_t result) {
    if (counted)
      ReleaseOpenBoxCount();
    // SendMessageW returns only once the main window has handled the message; a posted one could
    // arrive after the callback.
    if (HWND main_window = mainWindow.load())
      ::SendMessageW(main_window, LauncherMessage::kRefreshState, 0, 0);
    if (callback)
      callback(result);
  };
  // A failed show never calls on_closed, so the count is given back here; the two releases cannot
  // both happen.
  if (!boxPresenter->ShowMsgBox(owner, MakeMsgBoxContent(request, detail), on_closed)) {
    if (counted)
      ReleaseOpenBoxCount();
  }
}

// Options boxes are not counted and send no refresh; when one is dropped here, its callback is not
// called.
void LauncherStore::BuildOptionsBox(const OptionsBoxRequest& request) {
  HWND owner = ResolveBoxOwner(request.owner);
  if (!owner || !boxPresenter)
    return;
  BoxResultCallback callback = request.callback;
  boxPresenter->ShowOptionsBox(owner, MakeOptionsBoxContent(request), [callback](int32_t result) {
    if (callback)
      callback(result);
  });
}

// Lowers the count by one but never below zero. A failed exchange reloads open, so if another
// thread raises 1 to 2 in between, the next round stores 1, not 0.
void LauncherStore::ReleaseOpenBoxCount() {
  int32_t open = msgBoxOpen.load();
  while (open > 0 && !msgBoxOpen.compare_exchange_weak(open, open - 1)) {
  }
}
