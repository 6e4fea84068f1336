// The launcher's box presenter: shows the store's message-box and
// options-box requests as the skinned MsgBox and OptionsBox windows over
// their owner. Each box owns itself once shown (the framework deletes it
// after its final message); the presenter keeps nothing, so it may go while
// boxes are still open. Thread 0 only.
#pragma once

#include "app/msgbox_request.h"

class SkinnedBoxPresenter : public BoxPresenter {
 public:
  bool ShowMsgBox(HWND owner, const MsgBoxContent& content, BoxResultCallback on_closed) override;
  bool ShowOptionsBox(HWND owner,
                      const OptionsBoxContent& content,
                      BoxResultCallback on_closed) override;
};
