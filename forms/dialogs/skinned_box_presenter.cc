/*
 * Turns a box request into a newly made window: the request's fields go in through the setters,
 * then ShowModal opens it with the result callback moved in, and its return value goes back to the
 * caller.
 */
#include "forms/dialogs/skinned_box_presenter.h"

#include <utility>

#include "forms/dialogs/msg_box.h"
#include "forms/dialogs/options_box.h"

bool SkinnedBoxPresenter::ShowMsgBox(HWND owner,
                                     const MsgBoxContent& content,
                                     BoxResultCallback on_closed) {
  // The box deletes itself after its final message, or inside ShowModal
  // when its window cannot be made.
  auto* box = new MsgBox();
  box->SetTitle(content.title);
  box->SetContent(content.content);
  box->SetDetail(content.detail);
  if (content.buttonsAreIds)
    box->SetButtonTextIds(content.cancelButton, content.confirmButton);
  else
    box->SetButtonTexts(content.cancelButton, content.confirmButton);
  // The box may already be deleted when this returns, so it is not touched afterwards.
  return box->ShowModal(owner, std::move(on_closed), content.swapStyles);
}

bool SkinnedBoxPresenter::ShowOptionsBox(HWND owner,
                                         const OptionsBoxContent& content,
                                         BoxResultCallback on_closed) {
  auto* box = new OptionsBox();
  box->SetContent(content.content);
  box->SetGroup(content.groupName);
  std::vector<std::wstring> options;
  // SetOptions takes one flag for the whole list: an id followed by a literal text gives false for
  // both.
  bool are_ids = true;
  for (const BoxText& option : content.options) {
    options.push_back(option.text);
    are_ids = are_ids && option.isId;
  }
  box->SetOptions(options, are_ids);
  box->SetSelectedIndex(content.preselected);
  box->SetOkText(content.button);
  return box->ShowModal(owner, std::move(on_closed));
}
