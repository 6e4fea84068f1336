// A program that crashes with an access violation. Registered as a test that
// must fail: if Wine's crash handling ever lets a crashed test end with 0 (as
// an unconfigured prefix does), this test is the one that says so.
#include <windows.h>

int main() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
