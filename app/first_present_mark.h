// The moment the main window first reached the screen, for the start-up
// benchmark (bench/mainwindow): when the environment variable
// TVL_FIRST_PRESENT_MARK names a file, the first call of Note in the process
// writes one line "first-present <ms>" to it, the milliseconds from the
// process's creation to that call (the same measure as the framework
// window's benchmark program, so the two are compared side by side).
// Without the variable nothing is written and nothing is read again.
//
// Called by the main window on thread 0 once its first present is done.
#pragma once

namespace FirstPresentMark {

// Milliseconds from the creation of this process to now.
double MsSinceProcessStart();

// Writes the mark on the first call when the variable names a file.
void Note();

}  // namespace FirstPresentMark
