// A process command line as the runtime reads it: the program, switches
// ("--name" or "--name=value") and plain arguments.
//
// The runtime hands the browser process's command line to
// CefApp::OnBeforeCommandLineProcessing before it starts; switches appended
// there keep their order in GetArgv and GetCommandLineString. Reference
// counted; one thread at a time.
#pragma once

#include <map>
#include <vector>

#include "include/cef_base.h"
#include "include/cef_string.h"

class CefCommandLine : public virtual CefBaseRefCounted {
 public:
  using ArgumentList = std::vector<CefString>;
  using SwitchMap = std::map<CefString, CefString>;

  static CefRefPtr<CefCommandLine> CreateCommandLine();

  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  virtual CefRefPtr<CefCommandLine> Copy() = 0;
  // Parses a whole command line; the first token is the program.
  virtual void InitFromString(const CefString& command_line) = 0;
  virtual void Reset() = 0;
  // The program, then every switch and argument in the order they were added.
  virtual void GetArgv(std::vector<CefString>& argv) = 0;
  virtual CefString GetCommandLineString() = 0;
  virtual CefString GetProgram() = 0;
  virtual void SetProgram(const CefString& program) = 0;
  virtual bool HasSwitches() = 0;
  virtual bool HasSwitch(const CefString& name) = 0;
  virtual CefString GetSwitchValue(const CefString& name) = 0;
  virtual void GetSwitches(SwitchMap& switches) = 0;
  virtual void AppendSwitch(const CefString& name) = 0;
  virtual void AppendSwitchWithValue(const CefString& name, const CefString& value) = 0;
  virtual bool HasArguments() = 0;
  virtual void GetArguments(ArgumentList& arguments) = 0;
  virtual void AppendArgument(const CefString& argument) = 0;
};
