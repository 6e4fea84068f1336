/*
 * Refreshes the main window on entry, marks an error as shown and, for a nonzero retry value,
 * opens the error box for the failure fields the constructor stored; a positive answer asks the
 * store to start the game update again.
 */
#include "update/state/exception_state.h"

#include "app/launcher_message.h"
#include "app/launcher_store.h"

ExceptionState::ExceptionState(int32_t error_code,
                               const std::string& detail,
                               const std::string& extra_detail,
                               int32_t retry)
    : State(), retry_(retry) {
  errorCode = error_code;
  this->detail = detail;
  extraDetail = extra_detail;
}

ExceptionState::~ExceptionState() = default;

int32_t ExceptionState::GetType() const {
  return StateType::Exception;
}

void ExceptionState::Enter(State* /*previous*/) {
  LauncherStore* store = LauncherStore::GetInstance();
  store->NotifyMainWindow(LauncherMessage::kRefreshState, 0, 0);
  store->errorShown = true;
  if (retry_ == 0)
    return;
  // The callback captures the store, not this state, so the answer works without it.
  ReportError(L"STRING_CANCEL", L"STRING_ERROR_RETRY", [store](bool retry) {
    if (retry)
      store->StartGameUpdate(true, true);
  });
}

void ExceptionState::Update() {}

void ExceptionState::Exit(State* /*next*/) {}
