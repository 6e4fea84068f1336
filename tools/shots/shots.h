// What the screenshot tools have in common: loading a font folder for this
// process only, running the message loop for a while, and writing a window's
// offscreen render as a PNG file.
//
// Plain functions for the tools' one UI thread; nothing here owns a window
// except SaveShownWindow, which destroys the window it is given.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace ui {
class WindowImplBase;
}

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

// Waits until `window` has painted and finished fading in (a generous guard
// only, so a broken window fails instead of hanging the caller), saves its
// offscreen render as `path`, then destroys the window if it still lives and
// reports "saved PATH" on stdout or "cannot save PATH" on stderr.
bool SaveShownWindow(ui::WindowImplBase* window, const std::wstring& path);

}  // namespace tools
