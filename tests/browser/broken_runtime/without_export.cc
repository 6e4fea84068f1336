// A library that loads like the runtime library but lacks its export, as a
// foreign file copied into the "cef" folder under its name would.
extern "C" __declspec(dllexport) int pux_cef_version() {
  return 1;
}
