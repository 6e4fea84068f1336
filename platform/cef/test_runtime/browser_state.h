// The state of one browser of the test runtime, shared by the objects that
// stand for it in the browser process (TestBrowser, its host, its frames) and
// in the render process (the same classes on the render side).
//
// The browser side's frames change on the runtime's UI thread, the render
// side's on the render thread (with the page contexts), so a context is
// released while its frame still exists, as in a real render process. Every
// field is guarded by `lock`; the runtime core holds the states, the objects
// hold them shared and reach the core weakly (calls after the runtime is gone
// do nothing).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_client.h"
#include "include/cef_settings.h"
#include "include/cef_window_info.h"
#include "test_runtime/test_page.h"
#include "test_runtime/test_v8.h"

namespace cef_test {

class RuntimeCore;

enum class Side { kBrowser, kRender };

struct FrameState {
  int64_t id = 0;
  CefString name;
  CefString url;
  bool main = false;
  // Render side: the page's script context while a page is in the frame.
  CefRefPtr<TestV8Context> context;
};

struct BrowserState {
  BrowserState(std::weak_ptr<RuntimeCore> core_in,
               int id_in,
               const CefWindowInfo& info,
               const CefBrowserSettings& settings_in,
               bool popup_in)
      : core(std::move(core_in)),
        id(id_in),
        window_info(info),
        settings(settings_in),
        popup(popup_in) {}

  const std::weak_ptr<RuntimeCore> core;
  const int id;
  const CefWindowInfo window_info;
  const CefBrowserSettings settings;
  const bool popup;

  mutable std::mutex lock;
  // The runtime's reference to the program's client, dropped after
  // OnBeforeClose.
  CefRefPtr<CefClient> client;
  std::vector<FrameState> frames;         // browser side, main first
  std::vector<FrameState> render_frames;  // render side, main first
  int64_t next_frame_id = 0;
  std::vector<std::string> history;
  int history_index = -1;
  bool loading = false;
  bool closing = false;
  bool closed = false;
  bool hidden = false;
  bool devtools_open = false;
  int devtools_browser = 0;
  HWND window = nullptr;
  double zoom_level = 0.0;
  bool cursor_change_disabled = false;
  int frame_rate = 30;
  int paint_serial = 0;
  CefRect popup_rect;
  std::vector<std::string> host_calls;
  std::vector<PaintRecord> paints;

  // Records a call of the program and shows it to the runtime's host-call
  // observer, on the calling thread (runtime_core.cc).
  void Record(const std::string& call);
  CefRefPtr<CefClient> GetClient() const {
    std::lock_guard<std::mutex> hold(lock);
    return client;
  }
  std::vector<FrameState>& FramesOf(Side side) {
    return side == Side::kBrowser ? frames : render_frames;
  }
};

}  // namespace cef_test
