// A variable of the test process's environment, set for as long as this
// lives and then set back to the value it had (or to empty, which the code
// under test takes as not set).  putenv, which the C libraries of POSIX and
// Windows both have, keeps the string it is given: each is kept here until
// the process ends.  Not for tests that start threads which read the
// environment meanwhile.
#pragma once

#include <cstdlib>
#include <list>
#include <string>

namespace cubecases::testing {

class environment_override {
 public:
  environment_override(const std::string& name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name.c_str());
    old_ = old != nullptr ? old : "";
    put(value);
  }
  ~environment_override() { put(old_); }
  environment_override(const environment_override&) = delete;
  environment_override& operator=(const environment_override&) = delete;

 private:
  void put(const std::string& value) {
    static std::list<std::string> kept;  // putenv's strings, for the process's life
    kept.push_back(name_ + "=" + value);
    ::putenv(kept.back().data());
  }

  std::string name_;
  std::string old_;
};

}  // namespace cubecases::testing
