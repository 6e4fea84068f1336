// The small runtime objects the test runtime hands to handlers with its
// callbacks (request, quota, download, dialog, menu callbacks; download items;
// menu models and parameters; DOM nodes; the cookie manager and the scheme
// registrar), each recording what the program did with it into an Outcome or
// a list the tests read.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_context_menu_handler.h"
#include "include/cef_cookie.h"
#include "include/cef_dialog_handler.h"
#include "include/cef_dom.h"
#include "include/cef_download_handler.h"
#include "include/cef_jsdialog_handler.h"
#include "include/cef_request.h"
#include "include/cef_scheme.h"
#include "test_runtime/test_outcome.h"

namespace cef_test {

// One object can be passed wherever any of the six callback types is wanted. The Continue
// overloads differ in their parameters, so each interface reaches its own, and all of them write
// to the same Outcome.
class RecordingCallback : public CefRequestCallback,
                          public CefJSDialogCallback,
                          public CefBeforeDownloadCallback,
                          public CefDownloadItemCallback,
                          public CefFileDialogCallback,
                          public CefRunContextMenuCallback {
 public:
  // The caller keeps its own shared pointer to the Outcome and can read it after the handler has
  // released the callback.
  explicit RecordingCallback(std::shared_ptr<Outcome> outcome) : outcome_(std::move(outcome)) {}

  // CefRequestCallback
  void Continue(bool allow) override;
  // A single override answers for each base that declares this signature, so the outcome doesn't
  // show which interface was cancelled through.
  void Cancel() override;
  // CefJSDialogCallback
  void Continue(bool success, const CefString& user_input) override;
  // CefBeforeDownloadCallback
  void Continue(const CefString& download_path, bool show_dialog) override;
  // CefDownloadItemCallback
  void Pause() override {}
  // Leaves nothing in the outcome, and neither does Pause.
  void Resume() override {}
  // CefFileDialogCallback
  void Continue(int selected_accept_filter, const std::vector<CefString>& file_paths) override;
  // CefRunContextMenuCallback
  void Continue(int command_id, cef_event_flags_t event_flags) override;

 private:
  std::shared_ptr<Outcome> outcome_;
  // Supplies one reference count for the whole object, whichever base a reference is held through.
  IMPLEMENT_REFCOUNTING(RecordingCallback);
};

// A fixed picture of a download that has just begun: in progress, with 0 of 1024 bytes received.
// The values don't move, so handlers see no progress or completion through it.
class TestDownloadItem : public CefDownloadItem {
 public:
  TestDownloadItem(uint32_t id, const CefString& url, const CefString& name)
      : id_(id), url_(url), name_(name) {}
  bool IsValid() override { return true; }
  bool IsInProgress() override { return true; }
  bool IsComplete() override { return false; }
  bool IsCanceled() override { return false; }
  int64_t GetCurrentSpeed() override { return 0; }
  int GetPercentComplete() override { return 0; }
  int64_t GetTotalBytes() override { return 1024; }
  int64_t GetReceivedBytes() override { return 0; }
  CefString GetFullPath() override { return CefString(); }
  uint32_t GetId() override { return id_; }
  CefString GetURL() override { return url_; }
  CefString GetSuggestedFileName() override { return name_; }
  CefString GetMimeType() override { return "application/octet-stream"; }

 private:
  uint32_t id_;
  CefString url_;
  CefString name_;
  IMPLEMENT_REFCOUNTING(TestDownloadItem);
};

// A flat list of id and label pairs, where the position in the list is the menu index.
class TestMenuModel : public CefMenuModel {
 public:
  bool Clear() override;
  int GetCount() override;
  // A separator is a normal entry with id -1 and no label, so it counts and takes up an index:
  // item 5, a separator and item 6 give a count of 3, with id 6 at index 2. AddItem takes the
  // lock, so it must not be held here.
  bool AddSeparator() override { return AddItem(-1, CefString()); }
  bool AddItem(int command_id, const CefString& label) override;
  bool Remove(int command_id) override;
  bool RemoveAt(int index) override;
  int GetCommandIdAt(int index) override;
  CefString GetLabelAt(int index) override;

 private:
  std::mutex lock_;
  std::vector<std::pair<int, CefString>> items_;
  IMPLEMENT_REFCOUNTING(TestMenuModel);
};

// Describes a click at (10, 10) on plain page content. The type flags, the empty link, source and
// selection, and IsEditable all have to agree, so change them together.
class TestContextMenuParams : public CefContextMenuParams {
 public:
  explicit TestContextMenuParams(const CefString& page_url) : page_url_(page_url) {}
  int GetXCoord() override { return 10; }
  int GetYCoord() override { return 10; }
  TypeFlags GetTypeFlags() override { return CM_TYPEFLAG_PAGE; }
  CefString GetLinkUrl() override { return CefString(); }
  CefString GetSourceUrl() override { return CefString(); }
  CefString GetPageUrl() override { return page_url_; }
  // Same as the page URL, as for a click in the main frame.
  CefString GetFrameUrl() override { return page_url_; }
  CefString GetSelectionText() override { return CefString(); }
  bool IsEditable() override { return false; }

 private:
  CefString page_url_;
  IMPLEMENT_REFCOUNTING(TestContextMenuParams);
};

// Stands for one of two form controls: a text input when editable, a button otherwise.
class TestDOMNode : public CefDOMNode {
 public:
  explicit TestDOMNode(bool editable) : editable_(editable) {}
  Type GetType() override { return DOM_NODE_TYPE_ELEMENT; }
  bool IsText() override { return false; }
  bool IsElement() override { return true; }
  bool IsEditable() override { return editable_; }
  bool IsFormControlElement() override { return true; }
  CefString GetName() override { return editable_ ? "INPUT" : "BUTTON"; }
  CefString GetValue() override { return CefString(); }
  // Goes through GetName so the node name and the tag name can't differ.
  CefString GetElementTagName() override { return GetName(); }

 private:
  bool editable_;
  IMPLEMENT_REFCOUNTING(TestDOMNode);
};

// Records every scheme list the program sets.
class TestCookieManager : public CefCookieManager {
 public:
  void SetSupportedSchemes(const std::vector<CefString>& schemes,
                           CefRefPtr<CefCompletionCallback> callback) override;
  std::vector<std::string> schemes() const;

 private:
  // Mutable because the const schemes() has to lock it.
  mutable std::mutex lock_;
  std::vector<std::string> schemes_;
  IMPLEMENT_REFCOUNTING(TestCookieManager);
};

// Collects scheme names in the order they are registered. schemes() returns a copy made under the
// lock, so a test can walk it while more are added.
class TestSchemeRegistrar : public CefSchemeRegistrar {
 public:
  bool AddCustomScheme(const CefString& scheme_name,
                       bool is_standard,
                       bool is_local,
                       bool is_display_isolated) override;
  std::vector<std::string> schemes() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> schemes_;
  IMPLEMENT_REFCOUNTING(TestSchemeRegistrar);
};

}  // namespace cef_test
