// Real input for tests and scripts: the pointer and the keyboard driven with
// SendInput, the way a player's hands drive them. Unlike a message posted to
// a window, this input goes through the system's own path: the hit test
// (caption or client), the cursor, the activation, hover and capture all run.
// Points are screen coordinates; CentreOnScreen turns a control's client
// rectangle (from the test seam's tree, or the control itself) into one.
//
// Most functions only hand the input to the system and return; the window
// that receives it handles it when its thread next reads its queue. A test
// whose window lives on its own thread pumps until the effect shows; a
// script or a test driving another thread's window uses ClickRect or
// ClickControl, which wait until the window has taken the click. Callers
// hold the suite's pointer lock (one user of the real pointer at a time).
// Any thread.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

namespace real_input {

// The centre of `client_rect` (client coordinates of `window`) on the screen.
POINT CentreOnScreen(HWND window, const RECT& client_rect);
// The centre of the whole client area of `window` (a button, a tray icon)
// on the screen.
POINT WindowCentreOnScreen(HWND window);
// The first shown top-level window of the system class `class_name` (a
// menu, "#32768"; a dialog, "#32770"), or null.
HWND ShownWindowOfClass(const wchar_t* class_name);

// Moves the pointer to `screen` in one step (absolute coordinates over the
// virtual screen); false when the system refused the input or the pointer
// did not arrive there.
bool MoveTo(POINT screen);
// Moves there in `steps` equal steps from where the pointer is, as a hand
// would, so every window on the way sees the pointer pass.
bool GlideTo(POINT screen, int steps);

// Moves the pointer a pixel aside and back onto `screen` (where it may
// already be), so the window there is told afresh that the pointer rests on
// that point. A pointer can rest where its window never saw it arrive: the
// system sends no move for a pointer already at its place, and under Wine a
// move sent from another thread while the window's thread is still taking
// the move before (its hit test) is folded into that one and dropped with
// it, the window then knowing only the earlier point.
bool Nudge(POINT screen);

// One turn of the wheel by `delta` (WHEEL_DELTA per notch; negative turns
// towards the player) at `screen`, where the pointer goes with the turn,
// once `window` shows there.
bool WheelAt(HWND window, POINT screen, int delta);

// The left button pressed, released; at the pointer's current place. The
// clicks and drags below carry their place with each button instead: under
// Wine a move the display reports back late can set the pointer back a step.
bool Press();
bool Release();
// The same with the place carried by the button, for a press held a while
// (a click's own press and release come with Click).
bool PressAt(POINT screen);
bool ReleaseAt(POINT screen);
// Moves to `screen`, then presses and releases the left button there.
bool Click(POINT screen);
// Two clicks in a row at `screen`, within the double-click time.
bool DoubleClick(POINT screen);
// The right button pressed and released at `screen`.
bool RightClick(POINT screen);
// Presses at `from`, moves to `to` in `steps` steps with the button held,
// and releases at `to`.
bool Drag(POINT from, POINT to, int steps);

// Presses and releases `key` (a virtual key), with the keys in `modifiers`
// (virtual keys, e.g. VK_CONTROL) held around it.
bool Key(WORD key, std::initializer_list<WORD> modifiers = {});
// Types `text` as Unicode key strokes, one character after another.
bool Type(const std::wstring& text);

// Rests the pointer in the screen's bottom-right corner, away from every
// window a test shows.
bool Rest();

// The window holding the mouse capture in the thread that owns `window`, or
// null: a framework window holds it from a press on a control to the
// release, the system's move loop from a press on the caption to the release.
HWND CaptureHolder(HWND window);

// For scripts and tests driving a framework window of another thread or
// process: a real click at the centre of `client_rect` of `window` that
// returns once the window has taken it. The press and the release are each
// awaited through the mouse capture of the window's thread (taken on a press
// on a control or on the caption, given back on the release; a bounded wait
// where nothing captures), then a seam sync lets the click's own work run.
// Never for a window of the calling thread, which could not take it while
// the caller waits.
bool ClickRect(HWND window, const RECT& client_rect);
// The same at the centre of the visible control `name` (UTF-8) as the test
// seam's tree gives it; twice with `double_click`. False when the control is
// not found or the input was refused; `why`, when given, then says which.
bool ClickControl(HWND window,
                  const std::string& name,
                  bool double_click = false,
                  std::string* why = nullptr);

}  // namespace real_input
