// The test executables' entry: runs the selected tests, then ends the process
// at once with their result. Returning from main would run the static
// destructors, and under Wine one of the C++ runtime's (it deletes a thread
// key) now and then waited forever for a lock that a thread which had already
// ended left taken: the process printed its results and never exited. Every
// result is written and flushed before the end, so nothing is lost by
// skipping them.
#include <windows.h>

#include <stdio.h>

#include "gtest/gtest.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  fflush(stdout);
  fflush(stderr);
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(result));
  return result;
}
