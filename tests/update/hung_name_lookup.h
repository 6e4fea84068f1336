// A name lookup that never ends, as on a machine whose name servers do not
// answer: while a HungNameLookup lives, the system's lookup of its name, as
// the test executable's libcurl calls it, waits until the object is gone
// (or, so that a failing test still ends, for at most `bound_ms`), then
// answers that the name is unknown. Every other name is looked up as usual.
//
// It replaces the test executable's import of ws2_32's getaddrinfo and puts
// it back when it goes. One at a time, made and ended on the test's thread;
// the waiting lookups run on libcurl's resolver threads.
#pragma once

#include <string>

namespace test {

class HungNameLookup {
 public:
  HungNameLookup(const std::string& name, unsigned long bound_ms);
  ~HungNameLookup();
  HungNameLookup(const HungNameLookup&) = delete;
  HungNameLookup& operator=(const HungNameLookup&) = delete;

  // Whether the import was found and replaced.
  bool installed() const { return installed_; }
  // Lookups of the name begun so far, and those of them that have returned.
  int begun() const;
  int returned() const;

 private:
  bool installed_ = false;
};

}  // namespace test
