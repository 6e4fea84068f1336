/*
 * Connects the browser API layer and the tests to one shared RuntimeCore. Constructing a
 * TestRuntime installs it as the API's backend, so the program's calls arrive through the
 * overrides in the last section, while a test drives pages and reads results through the methods
 * before them; both end up in the same core. Script values and contexts are the exception: those
 * calls go straight to TestV8Value and TestV8Context. Questions about one browser look up its
 * state by id and answer with a null, false or empty default when the id is unknown. What the
 * runtime's threads change is read under that state's lock, and a test flushes between an action
 * and the reading of its result.
 */
#include "test_runtime/test_runtime.h"

#include <utility>

#include "test_runtime/runtime_core.h"
#include "test_runtime/test_browser.h"

namespace cef_test {

// The core is built in the initializer list, before the backend is installed, because an API call
// can arrive as soon as SetBackend returns. The backend that was installed before is kept so the
// destructor can put it back.
TestRuntime::TestRuntime() : core_(std::make_shared<RuntimeCore>()) {
  previous_ = cef_backend::SetBackend(this);
}

// The previous backend goes back first, so no new API call is directed at this object while the
// core stops its threads. Stopping first would leave a backend installed whose threads no longer
// run anything.
TestRuntime::~TestRuntime() {
  cef_backend::SetBackend(previous_);
  core_->Stop();
}

void TestRuntime::set_sub_process_main(std::function<void()> main) {
  core_->set_sub_process_main(std::move(main));
}
void TestRuntime::set_repaint_on_click(bool repaint) {
  core_->set_repaint_on_click(repaint);
}
void TestRuntime::set_helper_processes(bool on) {
  core_->set_helper_processes(on);
}
void TestRuntime::set_host_call_observer(
    std::function<void(int id, const std::string& call)> observer) {
  core_->set_host_call_observer(std::move(observer));
}
void TestRuntime::set_execute_process_result(int exit_code) {
  core_->set_execute_process_result(exit_code);
}
void TestRuntime::set_initialize_result(bool result) {
  core_->set_initialize_result(result);
}
int TestRuntime::execute_process_calls() const {
  return core_->setup().execute_process_calls;
}
int TestRuntime::initialize_calls() const {
  return core_->setup().initialize_calls;
}
int TestRuntime::shutdown_calls() const {
  return core_->setup().shutdown_calls;
}
bool TestRuntime::high_dpi_support_enabled() const {
  return core_->setup().high_dpi;
}
bool TestRuntime::initialized() const {
  return core_->setup().initialized;
}
bool TestRuntime::context_initialized() const {
  return core_->setup().context_initialized;
}
CefSettings TestRuntime::settings() const {
  return core_->setup().settings;
}
CefRefPtr<CefApp> TestRuntime::application() const {
  return core_->application();
}
std::vector<std::string> TestRuntime::browser_process_switches() const {
  return core_->setup().switches;
}
std::vector<std::string> TestRuntime::SwitchesForProcess(const std::string& process_type) {
  return core_->SwitchesForProcess(process_type);
}
std::vector<std::string> TestRuntime::cookie_schemes() const {
  return core_->cookie_manager()->schemes();
}
std::vector<std::string> TestRuntime::custom_schemes() const {
  return core_->custom_schemes();
}

// The waits are chained with &&, so the first one that times out ends the flush with false and the
// later threads are not waited for. The order covers one round trip: a UI task asks IO, the answer
// runs on UI, a message goes to render, its reply runs on UI. Work which that last reply queues on
// the render thread again is outside the chain and needs a second Flush.
bool TestRuntime::Flush() {
  // A UI task may ask the IO thread, whose answers go back to the UI thread.
  return core_->ui().Flush() && core_->io().Flush() && core_->ui().Flush() &&
         core_->render().Flush() && core_->ui().Flush();
}
bool TestRuntime::FlushUi() {
  return core_->ui().Flush();
}
bool TestRuntime::FlushRender() {
  return core_->render().Flush();
}
// Takes a delay, unlike PostToRender, whose tasks are posted without one.
bool TestRuntime::PostToUi(std::function<void()> task, int64_t delay_ms) {
  return core_->ui().Post(std::move(task), delay_ms);
}
bool TestRuntime::PostToRender(std::function<void()> task) {
  return core_->render().Post(std::move(task));
}

// Add a page before its URL is loaded; a load that finds no entry plays the plain default page
// instead.
void TestRuntime::AddPage(const std::string& url, const TestPage& page) {
  core_->AddPage(url, page);
}

std::vector<int> TestRuntime::browser_ids() const {
  return core_->browser_ids();
}
// An id stands for two objects, one per side, and this is the one of the browser process;
// render_browser gives the other. The get() turns the runtime's own browser type into the API's
// interface, and the returned CefRefPtr takes its own reference before the temporary one is
// released.
CefRefPtr<CefBrowser> TestRuntime::browser(int id) const {
  return core_->browser(id, Side::kBrowser).get();
}
CefRefPtr<CefBrowser> TestRuntime::render_browser(int id) const {
  return core_->browser(id, Side::kRender).get();
}
// An unknown id answers null too, so null alone does not prove that a browser has closed; ask
// is_closed for that.
CefRefPtr<CefClient> TestRuntime::client(int id) const {
  auto state = core_->state(id);
  return state ? state->GetClient() : nullptr;
}
// An unknown id gives a default record, which looks the same as a browser created with default
// window settings.
CefWindowInfo TestRuntime::window_info(int id) const {
  auto state = core_->state(id);
  return state ? state->window_info : CefWindowInfo();
}
bool TestRuntime::is_popup(int id) const {
  auto state = core_->state(id);
  return state && state->popup;
}
// False means open or unknown: a mistyped id looks like a browser that has not closed. The flag is
// read under the lock because closing takes place on the UI thread while a test asks from its own.
bool TestRuntime::is_closed(int id) const {
  auto state = core_->state(id);
  if (!state)
    return false;
  std::lock_guard<std::mutex> hold(state->lock);
  return state->closed;
}
bool TestRuntime::is_hidden(int id) const {
  auto state = core_->state(id);
  if (!state)
    return false;
  std::lock_guard<std::mutex> hold(state->lock);
  return state->hidden;
}
// Takes the id list first and then locks one browser at a time, so the count is not a single
// snapshot: a browser that closes during the loop may still be counted. Flush first when the exact
// number matters.
int TestRuntime::open_browser_count() const {
  int count = 0;
  for (int id : browser_ids()) {
    if (!is_closed(id))
      ++count;
  }
  return count;
}
std::string TestRuntime::url(int id) const {
  auto state = core_->state(id);
  if (!state)
    return std::string();
  std::lock_guard<std::mutex> hold(state->lock);
  // The main frame is the first entry, so front() is its URL; the empty check is needed because a
  // browser has no frames before its first load.
  return state->frames.empty() ? std::string() : state->frames.front().url.ToString();
}
// The ids come out in the order of the frames list, whose first entry is the main frame that url()
// reads. An unknown id and a browser without frames both give an empty list.
std::vector<int64_t> TestRuntime::frame_ids(int id) const {
  std::vector<int64_t> ids;
  auto state = core_->state(id);
  if (!state)
    return ids;
  std::lock_guard<std::mutex> hold(state->lock);
  for (const FrameState& frame : state->frames)
    ids.push_back(frame.id);
  return ids;
}
std::vector<std::string> TestRuntime::host_calls(int id) const {
  auto state = core_->state(id);
  if (!state)
    return {};
  // The returned copy is made before the lock is released, so the caller's list does not change
  // when the program makes further calls.
  std::lock_guard<std::mutex> hold(state->lock);
  return state->host_calls;
}
std::vector<PaintRecord> TestRuntime::paints(int id) const {
  auto state = core_->state(id);
  if (!state)
    return {};
  std::lock_guard<std::mutex> hold(state->lock);
  return state->paints;
}

void TestRuntime::Navigate(int id, const std::string& url) {
  core_->Load(id, url);
}
std::shared_ptr<Outcome> TestRuntime::OpenPopup(int id, const std::string& url, bool user_gesture) {
  return core_->OpenPopup(id, url, user_gesture);
}
std::shared_ptr<Outcome> TestRuntime::ShowJsDialog(int id,
                                                   cef_jsdialog_type_t type,
                                                   const std::string& message) {
  return core_->ShowJsDialog(id, type, message);
}
std::shared_ptr<Outcome> TestRuntime::RequestQuota(int id, int64_t new_size) {
  return core_->RequestQuota(id, new_size);
}
std::shared_ptr<Outcome> TestRuntime::WriteConsole(int id, const std::string& message) {
  return core_->WriteConsole(id, message);
}
std::shared_ptr<Outcome> TestRuntime::Download(int id, const std::string& url) {
  return core_->Download(id, url);
}
std::shared_ptr<Outcome> TestRuntime::OpenContextMenu(int id) {
  return core_->OpenContextMenu(id);
}
std::shared_ptr<Outcome> TestRuntime::OpenFileDialog(int id) {
  return core_->OpenFileDialog(id);
}
std::shared_ptr<Outcome> TestRuntime::ExecuteProtocol(int id, const std::string& url) {
  return core_->ExecuteProtocol(id, url);
}
std::shared_ptr<Outcome> TestRuntime::LoadResource(int id, const std::string& url) {
  return core_->LoadResource(id, url);
}
void TestRuntime::Paint(int id, cef_paint_element_type_t type, int width, int height) {
  core_->Paint(id, type, width, height);
}
void TestRuntime::ShowPagePopup(int id, const CefRect& rect) {
  core_->ShowPagePopup(id, rect);
}
void TestRuntime::HidePagePopup(int id) {
  core_->HidePagePopup(id);
}
void TestRuntime::ChangeCursor(int id, HCURSOR cursor) {
  core_->ChangeCursor(id, cursor);
}
void TestRuntime::TerminateRenderProcess(int id) {
  core_->TerminateRenderProcess(id);
}
std::vector<std::string> TestRuntime::events() const {
  return core_->events();
}
std::vector<std::string> TestRuntime::console_output() const {
  return core_->console_output();
}

std::vector<std::string> TestRuntime::message_log() const {
  return core_->message_log();
}
// A null message is refused here and does not reach the core. The side passed on is the one the
// message leaves from, so kRender means it is delivered to the browser side.
bool TestRuntime::SendFromRender(int id, CefRefPtr<CefProcessMessage> message) {
  return message && core_->SendProcessMessage(id, Side::kRender, message);
}
bool TestRuntime::SendFromBrowser(int id, CefRefPtr<CefProcessMessage> message) {
  return message && core_->SendProcessMessage(id, Side::kBrowser, message);
}

std::vector<std::string> TestRuntime::extension_names() const {
  return core_->extension_names();
}
std::string TestRuntime::extension_code(const std::string& name) const {
  return core_->extension_code(name);
}
bool TestRuntime::RunInFrame(int id,
                             int64_t frame_id,
                             std::function<void(CefRefPtr<CefV8Context>)> body) {
  return core_->RunInFrame(id, frame_id, std::move(body));
}
// The arguments come as a function rather than a finished list, so that the values are created on
// the render thread, where the call is played.
std::shared_ptr<Outcome> TestRuntime::CallNative(int id,
                                                 int64_t frame_id,
                                                 const std::string& function,
                                                 std::function<CefV8ValueList()> make_arguments) {
  return core_->CallNative(id, frame_id, function, std::move(make_arguments));
}
void TestRuntime::FocusNode(int id, int64_t frame_id, FocusedNode node) {
  core_->FocusNode(id, frame_id, node);
}
CefRefPtr<CefV8Context> TestRuntime::frame_context(int id, int64_t frame_id) const {
  return core_->frame_context(id, frame_id);
}
// static
CefRefPtr<CefV8Value> TestRuntime::PageFunction(ScriptFunction function) {
  // The value has no CefV8Handler: when it is executed, the C++ function gets the arguments alone,
  // without a receiver object or an exception to fill in.
  return TestV8Value::Script(std::move(function));
}

// Backend

int TestRuntime::ExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp> application) {
  // The main arguments are not passed on; the core receives the application alone.
  return core_->ExecuteProcess(application);
}
bool TestRuntime::Initialize(const CefMainArgs&,
                             const CefSettings& settings,
                             CefRefPtr<CefApp> application) {
  return core_->Initialize(settings, application);
}
void TestRuntime::Shutdown() {
  core_->Shutdown();
}
void TestRuntime::EnableHighDpiSupport() {
  core_->EnableHighDpiSupport();
}
// CurrentlyOn and PostTask both go through this mapping, which keeps them in agreement: a task
// posted to TID_FILE runs on the UI thread, and there CurrentlyOn answers true for TID_FILE and
// TID_UI alike. A thread id added to one of them alone would break checks the program makes inside
// its tasks.
TaskThread& TestRuntime::ThreadFor(CefThreadId thread_id) {
  switch (thread_id) {
    case TID_RENDERER:
      return core_->render();
    case TID_IO:
      return core_->io();
    default:
      // The other browser-process threads (file, database, ...) run on the UI
      // thread: no callback the program receives is raised there.
      return core_->ui();
  }
}
bool TestRuntime::CurrentlyOn(CefThreadId thread_id) {
  return ThreadFor(thread_id).IsCurrent();
}
bool TestRuntime::PostTask(CefThreadId thread_id, CefRefPtr<CefTask> task, int64_t delay_ms) {
  // The lambda holds its own reference, so the task lives until it has run or the queue drops it,
  // even if the caller lets go at once.
  return ThreadFor(thread_id).Post([task] { task->Execute(); }, delay_ms);
}
bool TestRuntime::CreateBrowser(const CefWindowInfo& window_info,
                                CefRefPtr<CefClient> client,
                                const CefString& url,
                                const CefBrowserSettings& settings,
                                CefRefPtr<CefRequestContext>) {
  // The core answers with the new browser's id. Ids run from 1, so 0 can stand for failure and
  // anything else counts as success. The request context is ignored.
  return core_->CreateBrowser(window_info, client, url.ToString(), settings, false) != 0;
}
CefRefPtr<CefCookieManager> TestRuntime::GetGlobalCookieManager() {
  // The same manager that cookie_schemes() reads, so a test sees the schemes the program set
  // through the API.
  return core_->cookie_manager().get();
}
bool TestRuntime::RegisterExtension(const CefString& name,
                                    const CefString& code,
                                    CefRefPtr<CefV8Handler> handler) {
  return core_->RegisterExtension(name, code, handler);
}
// The innermost context entered on the calling thread, or null when that thread has entered none.
// One stack serves both questions, so GetEnteredContext below gives the same answer.
CefRefPtr<CefV8Context> TestRuntime::GetCurrentContext() {
  return TestV8Context::Current();
}
CefRefPtr<CefV8Context> TestRuntime::GetEnteredContext() {
  return TestV8Context::Current();
}
CefRefPtr<CefV8Value> TestRuntime::CreateUndefined() {
  return TestV8Value::Undefined();
}
CefRefPtr<CefV8Value> TestRuntime::CreateNull() {
  return TestV8Value::Null();
}
CefRefPtr<CefV8Value> TestRuntime::CreateBool(bool value) {
  return TestV8Value::Bool(value);
}
CefRefPtr<CefV8Value> TestRuntime::CreateInt(int32_t value) {
  return TestV8Value::Int(value);
}
CefRefPtr<CefV8Value> TestRuntime::CreateUInt(uint32_t value) {
  return TestV8Value::UInt(value);
}
CefRefPtr<CefV8Value> TestRuntime::CreateDouble(double value) {
  return TestV8Value::Double(value);
}
CefRefPtr<CefV8Value> TestRuntime::CreateString(const CefString& value) {
  return TestV8Value::String(value);
}
// The accessor is dropped: the object is a plain property store, and reading or writing a property
// does not call back into the program.
CefRefPtr<CefV8Value> TestRuntime::CreateObject(CefRefPtr<CefV8Accessor>) {
  return TestV8Value::Object();
}
CefRefPtr<CefV8Value> TestRuntime::CreateArray(int length) {
  // A negative length gives an empty array: -3 becomes 0.
  return TestV8Value::Array(length < 0 ? 0 : length);
}
// The name is more than a label: it is passed to the handler on execution, so one handler can
// serve several functions and tell them apart by it.
CefRefPtr<CefV8Value> TestRuntime::CreateFunction(const CefString& name,
                                                  CefRefPtr<CefV8Handler> handler) {
  return TestV8Value::Function(name, handler);
}

}  // namespace cef_test
