/*
 * Writes the handler's callbacks down as lines of text in a shared log, which tests read whole or
 * by prefix. Notice takes callbacks that belong on the UI thread and Question those that belong
 * off it; both count a call on the wrong side and still record it. Where a callback needs an
 * answer, it is either fixed or loaded from an atomic that a test can change while browsers run.
 * The log is shared so that its entries can outlive the delegate.
 */
#include "tests/browser/recording_delegate.h"

#include <cstdint>

#include "test_runtime/test_page.h"

namespace test {

namespace {

// A null browser becomes the word "null", so a missing argument shows up in the entry instead of
// crashing the test.
std::string Id(const CefRefPtr<CefBrowser>& browser) {
  return browser ? std::to_string(browser->GetIdentifier()) : std::string("null");
}

std::string Frame(const CefRefPtr<CefFrame>& frame) {
  return frame ? (frame->IsMain() ? "main" : "sub") : "null";
}

}  // namespace

// The lock is needed because notices and questions arrive on different threads.
void DelegateLog::Add(const std::string& entry) {
  std::lock_guard<std::mutex> hold(lock_);
  entries_.push_back(entry);
}

// Returns a copy made under the lock, so a caller can walk through it while callbacks go on adding
// entries.
std::vector<std::string> DelegateLog::entries() const {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_;
}

// Filters the copy from entries() without holding the lock itself; taking it here as well would
// deadlock, as std::mutex is not recursive. The match is by characters, not words: "closed 1" also
// finds "closed 12". An empty prefix returns the whole log, and the order of arrival is kept.
std::vector<std::string> DelegateLog::With(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& entry : entries()) {
    if (entry.compare(0, prefix.size(), prefix) == 0)
      found.push_back(entry);
  }
  return found;
}

// The thread id is fixed here and both checks compare against it, so it must be the id of the
// thread on which the handler delivers its notices.
RecordingDelegate::RecordingDelegate(std::shared_ptr<DelegateLog> log, DWORD ui_thread_id)
    : log_(std::move(log)), ui_thread_id_(ui_thread_id) {}

RecordingDelegate::~RecordingDelegate() = default;

// For callbacks that must arrive on the UI thread. A wrong thread is counted, not asserted, so the
// callback still completes and its entry stays available to explain the failure.
void RecordingDelegate::Notice(const std::string& entry) {
  if (::GetCurrentThreadId() != ui_thread_id_)
    log_->CountWrongThread();
  log_->Add(entry);
}

// The reverse of Notice: here the UI thread is the wrong one, and any other thread is accepted.
void RecordingDelegate::Question(const std::string& entry) {
  if (::GetCurrentThreadId() == ui_thread_id_)
    log_->CountWrongThread();
  log_->Add(entry);
}

// Checks the pixels as well as recording the call, because a buffer overwritten during delivery
// could mix two frames. The buffer is read only during the call and no pointer to it is kept.
void RecordingDelegate::OnPaint(CefRefPtr<CefBrowser> browser,
                                CefRenderHandler::PaintElementType type,
                                const CefRenderHandler::RectList& /*dirty_rects*/,
                                const void* buffer,
                                int width,
                                int height) {
  // The whole frame must be the one frame its first pixel names, at the size
  // it came with.
  const uint32_t* pixels = static_cast<const uint32_t*>(buffer);
  // Reads a pixel before looking at the size, so the frame must be at least 1x1.
  const int serial = cef_test::PatternSerial(pixels[0]);
  bool whole = true;
  // Testing `whole` here ends the scan after the first bad pixel; the break below leaves only the
  // current row.
  for (int y = 0; y < height && whole; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows follow each other without padding: in a frame 40 wide, x 3 and y 2 is pixel 2 * 40 +
      // 3 = 83.
      if (pixels[y * width + x] != cef_test::PatternPixel(serial, x, y)) {
        whole = false;
        break;
      }
    }
  }
  // An intact frame reads like "paint 1 view 40x30 #7". A mixed one ends in " TORN", so it never
  // equals the entry expected for a good frame.
  Notice("paint " + Id(browser) + (type == PET_VIEW ? " view " : " popup ") +
         std::to_string(width) + "x" + std::to_string(height) + " #" + std::to_string(serial) +
         (whole ? "" : " TORN"));
}

void RecordingDelegate::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  Notice("popup-show " + Id(browser) + (show ? " true" : " false"));
}

void RecordingDelegate::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {
  // Position comes first, then size, as in "popup-size 1 5,6 70x80".
  Notice("popup-size " + Id(browser) + " " + std::to_string(rect.x) + "," + std::to_string(rect.y) +
         " " + std::to_string(rect.width) + "x" + std::to_string(rect.height));
}

void RecordingDelegate::UpdateBrowserWindowPos() {
  Notice("update-window-pos");
}

void RecordingDelegate::OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame>,
                                            CefRefPtr<CefContextMenuParams>,
                                            CefRefPtr<CefMenuModel>) {
  // Goes straight to the log, past Notice and Question, so the thread of this callback is not
  // checked.
  log_->Add("before-context-menu " + Id(browser));
}

bool RecordingDelegate::OnContextMenuCommand(CefRefPtr<CefBrowser> browser,
                                             CefRefPtr<CefFrame>,
                                             CefRefPtr<CefContextMenuParams>,
                                             int command_id,
                                             CefContextMenuHandler::EventFlags) {
  Question("menu-command " + Id(browser) + " " + std::to_string(command_id));
  // A fixed answer; tests cannot make the delegate decline a command.
  return true;
}

void RecordingDelegate::OnAddressChange(CefRefPtr<CefBrowser> browser,
                                        CefRefPtr<CefFrame> frame,
                                        const CefString& url) {
  Notice("address " + Id(browser) + " " + Frame(frame) + " " + url.ToString());
}

void RecordingDelegate::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  Notice("title " + Id(browser) + " " + title.ToString());
}

void RecordingDelegate::OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                                             bool is_loading,
                                             bool,
                                             bool) {
  // The first word carries the state, so a test can look for "loaded " alone. The two remaining
  // flags are not recorded.
  Notice((is_loading ? "loading " : "loaded ") + Id(browser));
}

void RecordingDelegate::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
  Notice("start " + Id(browser) + " " + Frame(frame));
}

void RecordingDelegate::OnLoadEnd(CefRefPtr<CefBrowser> browser,
                                  CefRefPtr<CefFrame> frame,
                                  int http_status_code) {
  Notice("end " + Id(browser) + " " + Frame(frame) + " " + std::to_string(http_status_code));
}

void RecordingDelegate::OnLoadError(CefRefPtr<CefBrowser> browser,
                                    CefRefPtr<CefFrame> frame,
                                    CefLoadHandler::ErrorCode error_code,
                                    const CefString& error_text,
                                    const CefString& failed_url) {
  // The code is written as a number. The error text may contain spaces, so match this entry by
  // prefix or as a whole instead of splitting it.
  Notice("error " + Id(browser) + " " + Frame(frame) + " " + std::to_string(error_code) + " " +
         error_text.ToString() + " " + failed_url.ToString());
}

bool RecordingDelegate::OnBeforePopup(CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefFrame>,
                                      const CefString& target_url,
                                      const CefString&,
                                      CefLifeSpanHandler::WindowOpenDisposition,
                                      bool,
                                      const CefPopupFeatures&,
                                      CefWindowInfo&,
                                      CefRefPtr<CefClient>&,
                                      CefBrowserSettings&,
                                      bool*) {
  Question("popup " + Id(browser) + " " + target_url.ToString());
  // Loaded when the question is asked, so a change made by a test applies from the next popup on.
  // The entry is written whatever the answer is.
  return popup_answer.load();
}

void RecordingDelegate::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  Notice("created " + Id(browser));
}

void RecordingDelegate::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  Notice("closed " + Id(browser));
}

bool RecordingDelegate::OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       CefRefPtr<CefRequest> request,
                                       bool) {
  Question("browse " + Id(browser) + " " + Frame(frame) + " " +
           (request ? request->GetURL().ToString() : std::string("null")));
  // True cancels the navigation; the attempt is in the log either way, so a test can tell a
  // cancelled navigation from one never asked about.
  return cancel_navigation.load();
}

void RecordingDelegate::OnProtocolExecution(CefRefPtr<CefBrowser> browser,
                                            const CefString& url,
                                            bool& allow_os_execution) {
  Question("protocol " + Id(browser) + " " + url.ToString());
  // Overwrites whatever the caller had put in, so the outcome depends on the test's setting alone.
  allow_os_execution = allow_protocols.load();
}

CefRequestHandler::ReturnValue RecordingDelegate::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame>,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefRequestCallback>) {
  Question("resource " + Id(browser) + " " +
           (request ? request->GetURL().ToString() : std::string("null")));
  // The stored value is cast back without a check, so a test must store one of the enum's own
  // values.
  return static_cast<CefRequestHandler::ReturnValue>(resource_answer.load());
}

void RecordingDelegate::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                                  CefRequestHandler::TerminationStatus status) {
  Notice("render-terminated " + Id(browser) + " " + std::to_string(status));
}

void RecordingDelegate::OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                                         CefRefPtr<CefDownloadItem>,
                                         const CefString& suggested_name,
                                         CefRefPtr<CefBeforeDownloadCallback> callback) {
  Question("download " + Id(browser) + " " + suggested_name.ToString());
  // With the switch off the callback is simply let go and Continue is not called. With it on,
  // "a.txt" goes to C:\downloads\a.txt, and the false asks for no save dialog.
  if (continue_downloads.load() && callback)
    callback->Continue("C:\\downloads\\" + suggested_name.ToString(), false);
}

void RecordingDelegate::OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefDownloadItem>,
                                          CefRefPtr<CefDownloadItemCallback>) {
  // Holds the browser id only, so repeated updates of a download give identical entries that can
  // be counted but not told apart.
  Question("download-updated " + Id(browser));
}

bool RecordingDelegate::OnFileDialog(CefRefPtr<CefBrowser> browser,
                                     CefDialogHandler::FileDialogMode,
                                     const CefString& title,
                                     const CefString&,
                                     const std::vector<CefString>&,
                                     int,
                                     CefRefPtr<CefFileDialogCallback>) {
  Question("file-dialog " + Id(browser) + " " + title.ToString());
  return handle_file_dialogs.load();
}

bool RecordingDelegate::OnCallCppFunction(const CefString& function_name,
                                          const CefString& params,
                                          int js_callback_id,
                                          CefRefPtr<CefBrowser> browser) {
  // The brackets make an empty name or stray spaces visible, as in "call 1 [f] [{}] 0".
  Question("call " + Id(browser) + " [" + function_name.ToString() + "] [" + params.ToString() +
           "] " + std::to_string(js_callback_id));
  return true;
}

bool RecordingDelegate::OnExecuteCppCallback(int cpp_callback_id, const CefString& json_result) {
  // No browser is passed in, so the callback id follows the label directly: "cpp-callback 5 {}".
  Question("cpp-callback " + std::to_string(cpp_callback_id) + " " + json_result.ToString());
  return true;
}

}  // namespace test
