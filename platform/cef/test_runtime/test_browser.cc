/*
 * Backs CEF's browser, frame and host interfaces with one shared BrowserState. Most commands are
 * written to the state as a line of text in call form, and those that act on the page then go to
 * the runtime core, addressed by browser id. The core is held weakly: once it has gone, a recorded
 * command still leaves its line but has no further effect. History, frame lists and flags are read
 * under the state's lock, and no core call here is made while holding it, so the core can take
 * that lock itself. Frames are looked up by id on each query.
 */
#include "test_runtime/test_browser.h"

#include <sstream>

#include "test_runtime/runtime_core.h"

namespace cef_test {
namespace {

const char* Bool(bool value) {
  return value ? "true" : "false";
}

// The part shared by the click, move and wheel records, for example "x=5,y=7,mods=0". Tests that
// match recorded text depend on this exact form.
std::string MouseText(const CefMouseEvent& event) {
  std::ostringstream text;
  text << "x=" << event.x << ",y=" << event.y << ",mods=" << event.modifiers;
  return text.str();
}

}  // namespace

// TestBrowser

CefRefPtr<CefBrowserHost> TestBrowser::GetHost() {
  // The render side has no host, so callers there must expect null. On the browser side each call
  // makes a new host that holds a reference to this browser.
  if (side_ != Side::kBrowser)
    return nullptr;
  return new TestBrowserHost(state_, this);
}

bool TestBrowser::CanGoBack() {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Index 0 is the oldest entry and a negative index means no document yet, so both answer false.
  return state_->history_index > 0;
}

void TestBrowser::GoBack() {
  state_->Record("GoBack()");
  if (auto core = state_->core.lock())
    core->GoHistory(state_->id, -1);
}

bool TestBrowser::CanGoForward() {
  std::lock_guard<std::mutex> hold(state_->lock);
  // With three entries, index 1 gives 2 < 3, true, and index 2 gives 3 < 3, false. With no entries
  // and an index of -1, 0 < 0 is false too.
  return state_->history_index + 1 < static_cast<int>(state_->history.size());
}

void TestBrowser::GoForward() {
  state_->Record("GoForward()");
  if (auto core = state_->core.lock())
    core->GoHistory(state_->id, 1);
}

bool TestBrowser::IsLoading() {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->loading;
}

// A reload is a history move by 0, where GoBack passes -1 and GoForward 1. ReloadIgnoreCache takes
// the same path, so only the recorded text tells the two apart.
void TestBrowser::Reload() {
  state_->Record("Reload()");
  if (auto core = state_->core.lock())
    core->GoHistory(state_->id, 0);
}

void TestBrowser::ReloadIgnoreCache() {
  state_->Record("ReloadIgnoreCache()");
  if (auto core = state_->core.lock())
    core->GoHistory(state_->id, 0);
}

// Leaves a record only; the loading flag that IsLoading reads is not touched here.
void TestBrowser::StopLoad() {
  state_->Record("StopLoad()");
}

bool TestBrowser::HasDocument() {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->history_index >= 0;
}

CefRefPtr<CefFrame> TestBrowser::GetMainFrame() {
  int64_t id = 0;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    // The first frame in this side's list is taken as the main one, so that order must hold.
    // TestFrame::GetParent relies on it as well.
    const auto& frames = state_->FramesOf(side_);
    if (frames.empty())
      return nullptr;
    id = frames.front().id;
  }
  return new TestFrame(state_, side_, id);
}

CefRefPtr<CefFrame> TestBrowser::GetFrame(int64_t identifier) {
  std::lock_guard<std::mutex> hold(state_->lock);
  for (const FrameState& frame : state_->FramesOf(side_)) {
    if (frame.id == identifier)
      return new TestFrame(state_, side_, identifier);
  }
  return nullptr;
}

CefRefPtr<CefFrame> TestBrowser::GetFrame(const CefString& name) {
  std::lock_guard<std::mutex> hold(state_->lock);
  for (const FrameState& frame : state_->FramesOf(side_)) {
    // The first match wins when several frames share a name.
    if (frame.name == name)
      return new TestFrame(state_, side_, frame.id);
  }
  return nullptr;
}

size_t TestBrowser::GetFrameCount() {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->FramesOf(side_).size();
}

void TestBrowser::GetFrameIdentifiers(std::vector<int64_t>& identifiers) {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Whatever the caller left in the vector is dropped, so the result holds this side's frames
  // alone, in list order.
  identifiers.clear();
  for (const FrameState& frame : state_->FramesOf(side_))
    identifiers.push_back(frame.id);
}

void TestBrowser::GetFrameNames(std::vector<CefString>& names) {
  std::lock_guard<std::mutex> hold(state_->lock);
  names.clear();
  for (const FrameState& frame : state_->FramesOf(side_))
    names.push_back(frame.name);
}

bool TestBrowser::SendProcessMessage(CefProcessId target_process,
                                     CefRefPtr<CefProcessMessage> message) {
  // Each side reaches only the other one.
  const CefProcessId other = side_ == Side::kBrowser ? PID_RENDERER : PID_BROWSER;
  if (!message || target_process != other)
    return false;
  auto core = state_->core.lock();
  // A message is refused with false when the core has gone, as it is for a null message or one
  // aimed at the sender's own side.
  return core && core->SendProcessMessage(state_->id, side_, message);
}

// TestFrame

bool TestFrame::Find(FrameState* out) {
  // The record is copied under the lock and the lock released on return, so callers work on a
  // snapshot that can't change beneath them. On false, `out` keeps what it held.
  std::lock_guard<std::mutex> hold(state_->lock);
  for (const FrameState& frame : state_->FramesOf(side_)) {
    if (frame.id == id_) {
      *out = frame;
      return true;
    }
  }
  return false;
}

bool TestFrame::IsValid() {
  FrameState frame;
  return Find(&frame);
}

void TestFrame::LoadURL(const CefString& url) {
  state_->Record("LoadURL(" + url.ToString() + ")");
  // On the render side the call is recorded but starts no navigation.
  if (side_ != Side::kBrowser)
    return;
  FrameState frame;
  // Only the main frame navigates the page; a sub-frame load is recorded only.
  if (Find(&frame) && frame.main) {
    if (auto core = state_->core.lock())
      core->Load(state_->id, url.ToString());
  }
}

// The markup itself is dropped; only the URL reaches the record and the frame's content stays as
// it was.
void TestFrame::LoadString(const CefString&, const CefString& url) {
  state_->Record("LoadString(" + url.ToString() + ")");
}

// The script is not run. Its text is recorded, without the script URL or the start line.
void TestFrame::ExecuteJavaScript(const CefString& code, const CefString&, int) {
  state_->Record("ExecuteJavaScript(" + code.ToString() + ")");
}

bool TestFrame::IsMain() {
  FrameState frame;
  // A frame that has gone is no longer main, even if it was before.
  return Find(&frame) && frame.main;
}

CefString TestFrame::GetName() {
  FrameState frame;
  return Find(&frame) ? frame.name : CefString();
}

CefRefPtr<CefFrame> TestFrame::GetParent() {
  FrameState frame;
  if (!Find(&frame) || frame.main)
    return nullptr;
  // Find has already released this lock. Taking it while still held would deadlock, since
  // std::mutex is not recursive. The list may have changed in between, hence the check for an
  // empty one below.
  std::lock_guard<std::mutex> hold(state_->lock);
  const auto& frames = state_->FramesOf(side_);
  return frames.empty() ? nullptr : new TestFrame(state_, side_, frames.front().id);
}

CefString TestFrame::GetURL() {
  FrameState frame;
  return Find(&frame) ? frame.url : CefString();
}

CefRefPtr<CefBrowser> TestFrame::GetBrowser() {
  if (auto core = state_->core.lock())
    return core->browser(state_->id, side_).get();
  // With the core gone, a new browser over the same state stands in. IsSame compares ids, so it
  // still counts as the same browser.
  return new TestBrowser(state_, side_);
}

CefRefPtr<CefV8Context> TestFrame::GetV8Context() {
  if (side_ != Side::kRender)
    return nullptr;
  FrameState frame;
  // The returned reference is taken before the local `frame` and its own reference to the context
  // are destroyed.
  return Find(&frame) ? frame.context.get() : nullptr;
}

// TestBrowserHost

void TestBrowserHost::CloseBrowser(bool force_close) {
  // The std::string is needed: a literal and the result of Bool are both char pointers, which
  // can't be added.
  state_->Record(std::string("CloseBrowser(") + Bool(force_close) + ")");
  if (auto core = state_->core.lock())
    core->Close(state_->id, force_close);
}

void TestBrowserHost::SetFocus(bool focus) {
  state_->Record(std::string("SetFocus(") + Bool(focus) + ")");
}

void TestBrowserHost::SetWindowVisibility(bool visible) {
  state_->Record(std::string("SetWindowVisibility(") + Bool(visible) + ")");
}

CefWindowHandle TestBrowserHost::GetWindowHandle() {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->window;
}

double TestBrowserHost::GetZoomLevel() {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->zoom_level;
}

void TestBrowserHost::SetZoomLevel(double zoom_level) {
  // std::to_string prints six decimals, so a level of 1.5 is recorded as "SetZoomLevel(1.500000)".
  state_->Record("SetZoomLevel(" + std::to_string(zoom_level) + ")");
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->zoom_level = zoom_level;
}

void TestBrowserHost::StartDownload(const CefString& url) {
  state_->Record("StartDownload(" + url.ToString() + ")");
  if (auto core = state_->core.lock())
    core->Download(state_->id, url.ToString());
}

void TestBrowserHost::Print() {
  state_->Record("Print()");
}

// The window settings go both into the record and to the core, but the inspected point is only
// recorded.
void TestBrowserHost::ShowDevTools(const CefWindowInfo& window_info,
                                   CefRefPtr<CefClient> client,
                                   const CefBrowserSettings& settings,
                                   const CefPoint& inspect_element_at) {
  std::ostringstream text;
  // The style is written in hex, and std::dec must follow it: the switch sticks to the stream, and
  // a width of 800 would otherwise come out as 320.
  text << "ShowDevTools(windowless=" << window_info.windowless_rendering_enabled
       << ",transparent=" << window_info.transparent_painting_enabled
       << ",name=" << window_info.window_name.ToString() << ",style=0x" << std::hex
       << window_info.style << std::dec << ",x=" << window_info.x << ",y=" << window_info.y
       << ",width=" << window_info.width << ",height=" << window_info.height
       << ",inspect=" << inspect_element_at.x << "," << inspect_element_at.y << ")";
  state_->Record(text.str());
  if (auto core = state_->core.lock())
    core->ShowDevTools(state_->id, window_info, client, settings);
}

void TestBrowserHost::CloseDevTools() {
  state_->Record("CloseDevTools()");
  if (auto core = state_->core.lock())
    core->CloseDevTools(state_->id);
}

void TestBrowserHost::SetMouseCursorChangeDisabled(bool disabled) {
  state_->Record(std::string("SetMouseCursorChangeDisabled(") + Bool(disabled) + ")");
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->cursor_change_disabled = disabled;
}

bool TestBrowserHost::IsMouseCursorChangeDisabled() {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->cursor_change_disabled;
}

void TestBrowserHost::WasResized() {
  state_->Record("WasResized()");
  // The runtime asks for the view's size again and paints the page at it.
  if (auto core = state_->core.lock())
    core->Repaint(state_->id, PET_VIEW);
}

// Keeps the flag in the state but, unlike WasResized, asks for no repaint.
void TestBrowserHost::WasHidden(bool hidden) {
  state_->Record(std::string("WasHidden(") + Bool(hidden) + ")");
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->hidden = hidden;
}

void TestBrowserHost::NotifyScreenInfoChanged() {
  state_->Record("NotifyScreenInfoChanged()");
}

void TestBrowserHost::Invalidate(PaintElementType type) {
  // Any type other than PET_VIEW is recorded as "popup", while the core gets the type unchanged.
  state_->Record(std::string("Invalidate(") + (type == PET_VIEW ? "view" : "popup") + ")");
  if (auto core = state_->core.lock())
    core->Repaint(state_->id, type);
}

void TestBrowserHost::SendKeyEvent(const CefKeyEvent& event) {
  std::ostringstream text;
  // Values are printed as numbers, for example
  // "SendKeyEvent(type=0,mods=0,key=65,native=30,system=0)".
  text << "SendKeyEvent(type=" << event.type << ",mods=" << event.modifiers
       << ",key=" << event.windows_key_code << ",native=" << event.native_key_code
       << ",system=" << event.is_system_key << ")";
  state_->Record(text.str());
}

void TestBrowserHost::SendMouseClickEvent(const CefMouseEvent& event,
                                          MouseButtonType type,
                                          bool mouse_up,
                                          int click_count) {
  std::ostringstream text;
  text << "SendMouseClickEvent(" << MouseText(event) << ",button=" << type
       << ",up=" << Bool(mouse_up) << ",count=" << click_count << ")";
  state_->Record(text.str());
  // The release is what counts as a click on the page. A press and release therefore reach the
  // core once, and a double click sent as two such pairs reaches it twice, whatever click_count
  // says.
  if (mouse_up) {
    if (auto core = state_->core.lock())
      core->PageClicked(state_->id);
  }
}

void TestBrowserHost::SendMouseMoveEvent(const CefMouseEvent& event, bool mouse_leave) {
  state_->Record("SendMouseMoveEvent(" + MouseText(event) + ",leave=" + Bool(mouse_leave) + ")");
}

void TestBrowserHost::SendMouseWheelEvent(const CefMouseEvent& event, int delta_x, int delta_y) {
  std::ostringstream text;
  text << "SendMouseWheelEvent(" << MouseText(event) << ",dx=" << delta_x << ",dy=" << delta_y
       << ")";
  state_->Record(text.str());
}

void TestBrowserHost::SendFocusEvent(bool set_focus) {
  state_->Record(std::string("SendFocusEvent(") + Bool(set_focus) + ")");
}

void TestBrowserHost::SendCaptureLostEvent() {
  state_->Record("SendCaptureLostEvent()");
}

void TestBrowserHost::NotifyMoveOrResizeStarted() {
  state_->Record("NotifyMoveOrResizeStarted()");
}

int TestBrowserHost::GetWindowlessFrameRate() {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->frame_rate;
}

void TestBrowserHost::SetWindowlessFrameRate(int frame_rate) {
  state_->Record("SetWindowlessFrameRate(" + std::to_string(frame_rate) + ")");
  std::lock_guard<std::mutex> hold(state_->lock);
  // Stored as given, with no clamping, so GetWindowlessFrameRate returns exactly what was set.
  state_->frame_rate = frame_rate;
}

}  // namespace cef_test
