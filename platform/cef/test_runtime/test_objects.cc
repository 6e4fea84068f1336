/*
 * Records what handlers do with the objects they are given. Callback answers go into a shared
 * Outcome, where the counters show how often an answer came and the other fields hold the latest
 * one. The menu model, cookie manager and scheme registrar keep lists, each under its own lock.
 */
#include "test_runtime/test_objects.h"

namespace cef_test {

void RecordingCallback::Continue(bool allow) {
  ++outcome_->continue_calls;
  outcome_->allowed = allow;
}

void RecordingCallback::Cancel() {
  // The earlier answer, if any, stays in the other fields.
  ++outcome_->cancel_calls;
}

void RecordingCallback::Continue(bool success, const CefString& user_input) {
  ++outcome_->continue_calls;
  outcome_->allowed = success;
  outcome_->text = user_input.ToString();
}

void RecordingCallback::Continue(const CefString& download_path, bool show_dialog) {
  ++outcome_->continue_calls;
  // `allowed` carries show_dialog here, not a permission.
  outcome_->allowed = show_dialog;
  outcome_->text = download_path.ToString();
}

void RecordingCallback::Continue(int selected_accept_filter,
                                 const std::vector<CefString>& file_paths) {
  ++outcome_->continue_calls;
  outcome_->count = selected_accept_filter;
  // Only the first path is kept; the check avoids indexing an empty list.
  outcome_->text = file_paths.empty() ? std::string() : file_paths[0].ToString();
}

void RecordingCallback::Continue(int command_id, cef_event_flags_t) {
  ++outcome_->continue_calls;
  outcome_->count = command_id;
}

bool TestMenuModel::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  items_.clear();
  return true;
}

int TestMenuModel::GetCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(items_.size());
}

bool TestMenuModel::AddItem(int command_id, const CefString& label) {
  std::lock_guard<std::mutex> hold(lock_);
  items_.emplace_back(command_id, label);
  return true;
}

bool TestMenuModel::Remove(int command_id) {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->first == command_id) {
      // Erasing invalidates the iterator, so the loop ends here and later items with the same id
      // stay.
      items_.erase(it);
      return true;
    }
  }
  return false;
}

bool TestMenuModel::RemoveAt(int index) {
  std::lock_guard<std::mutex> hold(lock_);
  if (index < 0 || index >= static_cast<int>(items_.size()))
    return false;
  items_.erase(items_.begin() + index);
  return true;
}

int TestMenuModel::GetCommandIdAt(int index) {
  std::lock_guard<std::mutex> hold(lock_);
  // Separators also have id -1, so only GetCount tells one from an index out of range.
  return index >= 0 && index < static_cast<int>(items_.size()) ? items_[index].first : -1;
}

CefString TestMenuModel::GetLabelAt(int index) {
  std::lock_guard<std::mutex> hold(lock_);
  return index >= 0 && index < static_cast<int>(items_.size()) ? items_[index].second : CefString();
}

void TestCookieManager::SetSupportedSchemes(const std::vector<CefString>& schemes,
                                            CefRefPtr<CefCompletionCallback> callback) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Each call replaces the list, so schemes() shows the latest one.
    schemes_.clear();
    for (const CefString& scheme : schemes)
      schemes_.push_back(scheme.ToString());
  }
  // Called after the lock is released, so the callback may call schemes() without deadlock.
  if (callback)
    callback->OnComplete();
}

std::vector<std::string> TestCookieManager::schemes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return schemes_;
}

bool TestSchemeRegistrar::AddCustomScheme(const CefString& scheme_name, bool, bool, bool) {
  std::lock_guard<std::mutex> hold(lock_);
  // Duplicates are kept and the three flags are dropped.
  schemes_.push_back(scheme_name.ToString());
  return true;
}

std::vector<std::string> TestSchemeRegistrar::schemes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return schemes_;
}

}  // namespace cef_test
