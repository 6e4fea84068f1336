/*
 * Delivers each reply to a state looked up when the reply arrives, not when the request was made.
 * No state pointer travels with a request, so a reply that outlives its state finds null or
 * another type instead of a dangling object. The pre-download forwarders skip the type test and
 * read a separate slot of the store. Result codes pass through unread, so failures reach the
 * handler the same way as successes.
 */
#include "update/state/state_routing.h"

#include <utility>

#include "app/launcher_store.h"
#include "update/state/state.h"

namespace {

// Null covers both no current state and a different one, so callers need a single test. If type 3
// asked and type 4 is now current, the reply is dropped. The pointer is borrowed from the store;
// use it at once and do not keep it.
State* CurrentStateOfType(int32_t type) {
  State* current = LauncherStore::GetInstance()->currentState.get();
  return current && current->GetType() == type ? current : nullptr;
}

}  // namespace

void ForwardDownloadDone(int32_t issuing_type,
                         int32_t code,
                         std::string path,
                         std::string message) {
  if (State* state = CurrentStateOfType(issuing_type))
    state->OnDownloadDone(code, std::move(path), std::move(message));
}

// The strings are moved, but `data` is handed on as a bare pointer with its size; nothing here
// copies the bytes or extends their life.
void ForwardRequestDone(int32_t issuing_type,
                        int32_t code,
                        std::string url,
                        const char* data,
                        int32_t size,
                        std::string message) {
  if (State* state = CurrentStateOfType(issuing_type))
    state->OnRequestDone(code, std::move(url), data, size, std::move(message));
}

void ForwardProbeDone(int32_t issuing_type,
                      int32_t code,
                      std::string url,
                      bool exists,
                      std::string message) {
  if (State* state = CurrentStateOfType(issuing_type))
    state->OnProbeDone(code, std::move(url), exists, std::move(message));
}

void ForwardPreDownloadDownloadDone(int32_t /*user_data*/,
                                    int32_t code,
                                    std::string path,
                                    std::string message) {
  // One slot holds this state, so there is no type to compare.
  if (State* state = LauncherStore::GetInstance()->preDownloadState.get())
    state->OnDownloadDone(code, std::move(path), std::move(message));
}

void ForwardPreDownloadRequestDone(int32_t /*user_data*/,
                                   int32_t code,
                                   std::string url,
                                   const char* data,
                                   int32_t size,
                                   std::string message) {
  if (State* state = LauncherStore::GetInstance()->preDownloadState.get())
    state->OnRequestDone(code, std::move(url), data, size, std::move(message));
}

void ForwardPreDownloadProbeDone(int32_t /*user_data*/,
                                 int32_t code,
                                 std::string url,
                                 bool exists,
                                 std::string message) {
  if (State* state = LauncherStore::GetInstance()->preDownloadState.get())
    state->OnProbeDone(code, std::move(url), exists, std::move(message));
}
