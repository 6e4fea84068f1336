// What the screenshot tools have in common: loading a font folder for this
// process only, running the message loop for a while, waiting for a window
// to be shown and writing its offscreen render as a PNG file.
//
// Plain functions for the tools' one UI thread; nothing here owns a window
// except SaveShownWindow, which destroys the window it is given.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace ui {
class Window;
class WindowImplBase;
}  // namespace ui

namespace tools {

// Runs this thread's messages for `ms` milliseconds.
void Pump(DWORD ms);

// Runs this thread's messages until `done` holds; false after `timeout_ms`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms);

// Writes `bytes` to `path`; false when there is nothing to write (a render
// that failed) or the file cannot be written whole.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

// Loads every "*.ttf" file of `folder` for this process only, so a fresh
// Wine prefix needs nothing installed.
void LoadPrivateFonts(const std::wstring& folder);

// Runs this thread's messages until `window` has painted, finished fading in
// and, when given, `settled` holds; false after a generous guard only (10 s),
// so a broken window fails instead of hanging the caller.
bool WaitPresented(ui::Window* window, const std::function<bool()>& settled = nullptr);

// Saves the offscreen render of `window` as `path` and reports "saved PATH"
// on stdout or "cannot save PATH" on stderr. While trees are wanted, the
// window's control tree as the test seam describes it goes beside the
// picture as `path` with ".json" for ".png", for checks of what is shown.
// While the screen is wanted, the whole screen as it shows goes beside it as
// `path` with "-screen.png" for ".png": a window larger than its work area
// shows cut there, never in its own render.
bool SaveRender(ui::Window* window, const std::wstring& path);
void SetTreesWanted(bool wanted);
void SetScreenWanted(bool wanted);

// WaitPresented, then `settle_ms` more of messages (what the window animates
// after it is shown comes to rest), then SaveRender; a window that never came
// is reported as not saved.
bool SaveSettled(ui::Window* window,
                 const std::wstring& path,
                 DWORD settle_ms,
                 const std::function<bool()>& settled = nullptr);

// SaveSettled, then destroys the window if it still lives.
bool SaveShownWindow(ui::WindowImplBase* window, const std::wstring& path);

}  // namespace tools
